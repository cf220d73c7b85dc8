// The built Clockstamp program with every interruptible file call refused once
// with EINTR, as a signal arriving mid-call does: an interrupted call is no
// failure of the file, so the program must make it again and stamp as usual,
// a new file and an existing one alike.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "stamp_test_os.h"
#include "stamp_test_support.h"

namespace {

// What the stamp file holds before the run, if it exists.
struct EarlierFile {
  const char* name;
  bool exists;
  const char* contents;
};

void PrintTo(const EarlierFile& earlier, std::ostream* out) {
  *out << earlier.name;
}

class InterruptedCallsTest : public ScratchDirTest,
                             public ::testing::WithParamInterface<EarlierFile> {
};

TEST_P(InterruptedCallsTest, AreMadeAgainAndTheMinuteIsStamped) {
  if (!CanInjectFaults()) {
    GTEST_SKIP() << "calls inside the program cannot be interrupted here";
  }
  if (GetParam().exists) WriteBytes(kStampName, GetParam().contents);
  const int before = LocalMinuteNow();
  EXPECT_EQ(RunProgramWithFaults(CLOCKSTAMP_EXE, {0, true}), 0);
  const int after = LocalMinuteNow();
  const std::string result = ReadBytes(kStampName);
  EXPECT_TRUE(result == Utf16Le(std::to_string(before)) ||
              result == Utf16Le(std::to_string(after)))
      << "file holds " << result.size() << " bytes; minute " << before;
}

// No file yet (the open creates it); a longer text (read, written over, then
// cut).
INSTANTIATE_TEST_SUITE_P(
    Files, InterruptedCallsTest,
    ::testing::Values(EarlierFile{"NoFile", false, ""},
                      EarlierFile{"LongerText", true,
                                  "earlier contents, not a stamp"}),
    [](const ::testing::TestParamInfo<EarlierFile>& info) {
      return std::string(info.param.name);
    });

}  // namespace
