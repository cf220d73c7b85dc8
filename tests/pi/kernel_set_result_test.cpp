// The whole pi computation once per kernel set of the build: the result
// must be the same bytes on every set, down to the last digits that are no
// longer pi's.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "engine/fft_engine.h"
#include "pi/compute_pi.h"
#include "platform/platform.h"
#include "tests/engine/kernel_set_test.h"
#include "tests/support/fault_platform.h"
#include "tests/support/test_env.h"

namespace {

std::string* gFlushed = nullptr;

void CaptureFlushed(PlatFile file) { *gFlushed = ContentOfOpenFile(file); }

// The flushed result of a whole run with the given kernel set.
std::string ResultWith(FftKernelSet set) {
  std::string bytes;
  gFlushed = &bytes;
  FaultReset();
  ScratchDir scratch;
  StartFrame(scratch);
  FaultOnFlush(CaptureFlushed);
  bool ran = false;
  if (InitFftTables() && FftUseKernelSet(set) == set) ran = ComputePi();
  ReleaseFftTables();
  StopFrame();
  FaultReset();
  gFlushed = nullptr;
  EXPECT_TRUE(ran) << KernelSetName(set);
  return bytes;
}

// The first fraction digits of pi, an oracle of their own; the other sets
// must then give the portable set's bytes exactly.
TEST(KernelSetResultTest, SameResultBytesOnEveryKernelSet) {
  const std::string portable = ResultWith(FftKernelSet::kPortable);
  ASSERT_EQ(portable.size(), 14998u);
  const std::string pi = "0003141592653589793238462643383279502884197";
  for (std::size_t k = 0; k < pi.size(); ++k) {
    ASSERT_EQ(portable[k], pi[k] - '0') << "position " << k;
  }
  for (FftKernelSet set : KernelSetsOfThisBuild()) {
    if (set == FftKernelSet::kPortable || !FftKernelSetSupported(set)) continue;
    EXPECT_TRUE(ResultWith(set) == portable) << KernelSetName(set);
  }
}

}  // namespace
