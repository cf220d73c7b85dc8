// The built program from end to end, in fresh directories: a normal run, and
// every row of the exit-code table with its memory request failing.
#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

const LogRecord kEnter{0, 0, 0, u"Enter _tmain() function"};
const LogRecord kExit{0, 0, 0, u"Exit _tmain() function"};

TEST(ExitCodes, ANormalRunEndsWithCode0AndLeavesOnlyItsLog) {
  ScratchDir scratch;
  EXPECT_EQ(RunProgramCopy(DIGITFORGE_EXE), 0);
  bool found, bomOk;
  EXPECT_EQ(ReadProgramLog(&found, &bomOk),
            (std::vector<LogRecord>{kEnter, kExit}));
  EXPECT_TRUE(found);
  EXPECT_TRUE(bomOk);
  EXPECT_TRUE(TempDigitFiles().empty());
}

struct ExitCase {
  const char* faults;  // local allocations in order: arena, the four
                       // transform buffers, the output buffer
  std::vector<LogRecord> records;
};

TEST(ExitCodes, MissingMemoryEndsWithCode3AndItsRecords) {
  const ExitCase cases[] = {
      {"localalloc:1:12",
       {ErrorRecord(u"LocalAlloc() function fail 0"), kEnter}},
      {"localalloc:2:12", {kEnter, kExit}},
      {"localalloc:3:12", {kEnter, kExit}},
      {"localalloc:4:12", {kEnter, kExit}},
      {"localalloc:5:12", {kEnter, kExit}},
      {"localalloc:6:12", {kEnter, kExit}},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.faults);
    ScratchDir scratch;
    EXPECT_EQ(RunProgramCopy(DIGITFORGE_VARIANT_EXE,
                             {std::string("DF_FAULTS=") + c.faults}),
              3);
    bool found, bomOk;
    EXPECT_EQ(ReadProgramLog(&found, &bomOk), c.records);
    EXPECT_TRUE(TempDigitFiles().empty());
  }
}

}  // namespace
