// The built Clockstamp program as the diagnostics suite starts it: alone in a
// fresh working directory, and many copies racing for the same file.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stamp_test_support.h"

namespace clockstamp::test {
namespace {

// A pipe whose read end the runs wait on until its write end is closed
// everywhere, so that many runs can be let go at once.
struct StartGate {
  int readFd = -1;
  int writeFd = -1;
};

// Starts the program in the working directory, after the gate opens when one is
// given.
pid_t StartProgram(const StartGate* gate = nullptr) {
  const pid_t child = fork();
  if (child != 0) return child;
  if (gate != nullptr) {
    close(gate->writeFd);  // else this child would keep its own gate shut
    char ignored;
    [[maybe_unused]] const ssize_t opened = read(gate->readFd, &ignored, 1);
    close(gate->readFd);
  }
  char name[] = "Clockstamp";
  char* const argv[] = {name, nullptr};
  execv(CLOCKSTAMP_EXE, argv);
  _exit(127);
}

// True when `bytes` is the stamp of the minute `first` or `last` (the clock may
// pass a minute boundary while the program runs).
bool IsStampOfEither(const std::string& bytes, int first, int last) {
  return bytes == Utf16Le(std::to_string(first)) ||
         bytes == Utf16Le(std::to_string(last));
}

using ProgramTest = ScratchDirTest;

TEST_F(ProgramTest, StampsTheCurrentMinuteAndNothingElse) {
  const int before = LocalMinuteNow();
  const pid_t run = StartProgram();
  ASSERT_GT(run, 0);
  EXPECT_EQ(WaitForStatus(run), "exited 0");
  const int after = LocalMinuteNow();

  const std::string stamp = ReadBytes(kStampName);
  EXPECT_TRUE(IsStampOfEither(stamp, before, after))
      << "file holds " << stamp.size() << " bytes; minute was " << before
      << " to " << after;
  EXPECT_EQ(SnapshotTree(Dir()).size(), 1u)
      << "the program left more than its stamp file";
}

// Runs started together open the file while others hold it under lease: each
// must end normally with 0, and the file must end either untouched or as one
// whole stamp, never emptied by a run that backed off nor written by two at
// once.
TEST_F(ProgramTest, RacingRunsLeaveTheFileUntouchedOrOneWholeStamp) {
  constexpr int kRounds = 5;
  constexpr int kRunsPerRound = 12;
  const std::string seed(1000, 'x');

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteBytes(kStampName, seed);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const StartGate gate{ends[0], ends[1]};
    const int before = LocalMinuteNow();
    std::vector<pid_t> runs;
    for (int i = 0; i < kRunsPerRound; ++i) {
      const pid_t run = StartProgram(&gate);
      if (run > 0) runs.push_back(run);
    }
    close(gate.writeFd);  // lets every run go at once
    close(gate.readFd);
    for (const pid_t run : runs) EXPECT_EQ(WaitForStatus(run), "exited 0");
    const int after = LocalMinuteNow();
    ASSERT_EQ(runs.size(), static_cast<std::size_t>(kRunsPerRound));

    const std::string result = ReadBytes(kStampName);
    EXPECT_TRUE(result == seed || IsStampOfEither(result, before, after))
        << "file holds " << result.size() << " bytes";
  }
}

}  // namespace
}  // namespace clockstamp::test
