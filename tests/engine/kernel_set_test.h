// A fixture that runs each engine test once per kernel set: the frame is
// started, the tables built and the set chosen; a set the build or the
// processor lacks is skipped.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/fft_engine.h"
#include "tests/support/test_env.h"

inline constexpr FftKernelSet kAllKernelSets[] = {
    FftKernelSet::kPortable, FftKernelSet::kAvx2Fma, FftKernelSet::kAvx512};

inline std::string KernelSetName(FftKernelSet set) {
  switch (set) {
    case FftKernelSet::kPortable:
      return "Portable";
    case FftKernelSet::kAvx2Fma:
      return "Avx2Fma";
    case FftKernelSet::kAvx512:
      return "Avx512";
  }
  return "Unknown";
}

class KernelSetTest : public FrameTest,
                      public testing::WithParamInterface<FftKernelSet> {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    if (!FftKernelSetSupported(GetParam())) {
      GTEST_SKIP() << KernelSetName(GetParam()) << " not available here";
    }
    ASSERT_TRUE(InitFftTables());
    ASSERT_EQ(FftUseKernelSet(GetParam()), GetParam());
  }
  void TearDown() override {
    ReleaseFftTables();
    FrameTest::TearDown();
  }
};

// Names each instance after its kernel set.
inline std::string KernelSetParamName(
    const testing::TestParamInfo<FftKernelSet>& info) {
  return KernelSetName(info.param);
}
