// The built Clockstamp program as the diagnostics suite starts it: alone in a
// fresh working directory, while another process holds its file, and many
// copies racing for the same file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stamp_test_support.h"
#include "tests/support/test_os.h"

namespace {

// True when `bytes` is the stamp of the minute `first` or `last` (the clock may
// pass a minute boundary while the program runs).
bool IsStampOfEither(const std::string& bytes, int first, int last) {
  return bytes == Utf16Le(std::to_string(first)) ||
         bytes == Utf16Le(std::to_string(last));
}

using ProgramTest = ScratchDirTest;

TEST_F(ProgramTest, StampsTheCurrentMinuteAndNothingElse) {
  const int before = LocalMinuteNow();
  EXPECT_EQ(testos::RunProgram(CLOCKSTAMP_EXE), 0);
  const int after = LocalMinuteNow();

  const std::string stamp = ReadBytes(kStampName);
  EXPECT_TRUE(IsStampOfEither(stamp, before, after))
      << "file holds " << stamp.size() << " bytes; minute was " << before
      << " to " << after;
  EXPECT_EQ(SnapshotTree(Dir()).size(), 1u)
      << "the program left more than its stamp file";
}

// Another program of ours keeps the file open for writing: the run leaves it
// alone and still ends with 0; once the writer has let go, a run stamps.
TEST_F(ProgramTest, BacksOffWhileAnotherProcessWritesAndStampsOnceFree) {
  const std::string earlier = "earlier contents, not a stamp";
  WriteBytes(kStampName, earlier);
  testos::FileHolder writer(FILE_HOLDER_EXE, kStampName,
                            testos::HoldMode::kWriteOnly);
  ASSERT_TRUE(writer.Holding());
  EXPECT_EQ(testos::RunProgram(CLOCKSTAMP_EXE), 0);
  EXPECT_EQ(ReadBytes(kStampName), earlier);

  EXPECT_EQ(writer.Release(), 0);
  const int before = LocalMinuteNow();
  EXPECT_EQ(testos::RunProgram(CLOCKSTAMP_EXE), 0);
  const int after = LocalMinuteNow();
  EXPECT_TRUE(IsStampOfEither(ReadBytes(kStampName), before, after));
}

// Runs started together open the file while others hold it: each must end
// normally with 0, and the file must end either untouched or as one whole
// stamp, never emptied by a run that backed off nor written by two at once.
TEST_F(ProgramTest, RacingRunsLeaveTheFileUntouchedOrOneWholeStamp) {
  constexpr int kRounds = 5;
  constexpr int kRunsPerRound = 12;
  const std::string seed(1000, 'x');

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteBytes(kStampName, seed);
    const int before = LocalMinuteNow();
    const std::vector<int> codes =
        testos::RunProgramsTogether(CLOCKSTAMP_EXE, kRunsPerRound);
    const int after = LocalMinuteNow();
    EXPECT_EQ(codes, std::vector<int>(kRunsPerRound, 0));

    const std::string result = ReadBytes(kStampName);
    EXPECT_TRUE(result == seed || IsStampOfEither(result, before, after))
        << "file holds " << result.size() << " bytes";
  }
}

}  // namespace
