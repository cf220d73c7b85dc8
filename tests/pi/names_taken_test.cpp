// The computation when every temporary file name is held by another file:
// the result cannot spill, the failure is logged like any failed creation,
// and nothing is flushed, read or written through a file it never got.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fft_engine.h"
#include "pi/compute_pi.h"
#include "tests/support/test_env.h"

namespace {

std::string TempName(int value) {
  char name[16];
  std::snprintf(name, sizeof name, "Temp%05d.by", value);
  return name;
}

// The clock is fixed, so every temporary file of the run tries the same
// names: the first 100 values of the name sequence from that second, state
// * 214013 + 2531011 (mod 2^32) taking bits 16..30.
constexpr std::int64_t kFixedSeconds = 1234567;
constexpr int kNamesTried = 100;

std::vector<std::string> NamesTriedAt(std::int64_t seconds) {
  std::vector<std::string> names;
  auto state = static_cast<std::uint32_t>(seconds);
  for (int k = 0; k < kNamesTried; ++k) {
    state = state * 214013u + 2531011u;
    names.push_back(TempName(static_cast<int>((state >> 16) & 0x7FFF)));
  }
  return names;
}

TEST(NamesTaken, TheResultWithoutAFileIsLoggedAndNeverFlushed) {
  FaultReset();
  ScratchDir scratch;
  const std::vector<std::string> taken = NamesTriedAt(kFixedSeconds);
  for (const std::string& name : taken) std::ofstream(name) << "keep";
  // The code the platform reports when a new file's name is taken.
  const std::u16string firstTaken(taken[0].begin(), taken[0].end());
  ASSERT_EQ(
      PlatOpenFile(firstTaken.c_str(), PlatCreate::kNew, PlatShare::kRead),
      kInvalidFile);
  const std::uint32_t nameTaken = PlatLastError();

  StartFrame(scratch);
  FaultFixCalendarSeconds(kFixedSeconds);
  ASSERT_TRUE(InitFftTables());
  EXPECT_TRUE(ComputePi());
  ReleaseFftTables();
  EXPECT_EQ(FaultCalls(FaultCall::kFlush), 0u);
  std::uint32_t slotsTaken = 0;
  for (std::uint8_t count : ViewWorkPool().useCount) slotsTaken += count;
  EXPECT_EQ(slotsTaken, 0u);
  StopFrame();

  EXPECT_EQ(FrameLogRecords(scratch),
            std::vector<LogRecord>{
                ErrorRecord(u"CreateFile() function fail", nameTaken)});
  EXPECT_EQ(TempDigitFiles().size(), taken.size());
  EXPECT_EQ(ReadWholeFile(taken.back()), "keep");
  FaultReset();
}

}  // namespace
