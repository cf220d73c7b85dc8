// The built program started in a fresh directory: its exit code and the
// records its log holds, for a normal start and a start without the arena.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <new>

#include "program/startup.h"
#include "tests/support/test_env.h"

namespace {

const LogRecord kEnter{0, 0, 0, u"Enter _tmain() function"};
const LogRecord kExit{0, 0, 0, u"Exit _tmain() function"};

TEST(ProgramStart, WithoutItsArenaTheProgramEndsWithCode3) {
  ScratchDir scratch;
  EXPECT_EQ(
      RunProgramCopy(DIGITFORGE_VARIANT_EXE, {"DF_FAULTS=localalloc:1:12"}), 3);
  bool found, bomOk;
  const auto records = ReadProgramLog(&found, &bomOk);
  ASSERT_TRUE(found);
  EXPECT_TRUE(bomOk);
  EXPECT_EQ(records,
            (std::vector<LogRecord>{
                ErrorRecord(u"LocalAlloc() function fail 0"), kEnter}));
  EXPECT_TRUE(TempDigitFiles().empty());
}

TEST(ProgramStart, ALogThatCannotBeMadeLeavesTheExitCodeAlone) {
  ScratchDir scratch;
  EXPECT_EQ(RunProgramCopy(DIGITFORGE_VARIANT_EXE,
                           {"DF_FAULTS=openfile:1:13,localalloc:1:12"}),
            3);
  bool found, bomOk;
  ReadProgramLog(&found, &bomOk);
  EXPECT_FALSE(found);
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// An allocation of the run-time that fails where nothing can catch it ends
// the process with SIGABRT and not a word on standard error.
void ThrowBadAlloc() { throw std::bad_alloc(); }
void (*volatile gThrowBadAlloc)() = ThrowBadAlloc;
void ThrowThroughNoexcept() noexcept { gThrowBadAlloc(); }

TEST(ProgramStartDeathTest, AnUncaughtFailureAbortsWithoutAWord) {
  EXPECT_EXIT(
      {
        EndSilentlyOnTerminate();
        ThrowThroughNoexcept();
      },
      ::testing::KilledBySignal(SIGABRT), "^$");
}
#endif

}  // namespace
