// The computation when every temporary file name is held by another file:
// the result cannot spill, the failure is logged like any failed creation,
// and nothing is flushed, read or written through a file it never got.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fft/engine/fft_engine.h"
#include "pi/compute_pi.h"
#include "tests/support/test_env.h"

namespace {

// Every name "TempNNNNN.by" the sequence can produce.
constexpr int kAllTempNames = 32768;

std::string TempName(int value) {
  char name[16];
  std::snprintf(name, sizeof name, "Temp%05d.by", value);
  return name;
}

TEST(NamesTaken, TheResultWithoutAFileIsLoggedAndNeverFlushed) {
  FaultReset();
  ScratchDir scratch;
  for (int value = 0; value < kAllTempNames; ++value) {
    std::ofstream(TempName(value)) << "keep";
  }
  // The code the platform reports when a new file's name is taken.
  ASSERT_EQ(PlatOpenFile(u"Temp00000.by", PlatCreate::kNew, PlatShare::kRead),
            kInvalidFile);
  const std::uint32_t nameTaken = PlatLastError();

  StartFrame(scratch);
  ASSERT_EQ(InitFftTables(), 0);
  EXPECT_EQ(ComputePi(), 0);
  ReleaseFftTables();
  EXPECT_EQ(FaultCalls(FaultCall::kFlush), 0u);
  std::uint32_t slotsTaken = 0;
  for (std::uint8_t count : gWorkPool.useCount) slotsTaken += count;
  EXPECT_EQ(slotsTaken, 0u);
  StopFrame();

  EXPECT_EQ(FrameLogRecords(scratch),
            std::vector<LogRecord>{
                ErrorRecord(u"CreateFile() function fail", nameTaken)});
  EXPECT_EQ(TempDigitFiles().size(), std::size_t{kAllTempNames});
  EXPECT_EQ(ReadWholeFile(TempName(12345)), "keep");
  FaultReset();
}

}  // namespace
