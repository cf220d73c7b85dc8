// Fault loops over the whole computation: the 1st, 2nd, 3rd ... call of each
// file operation fails in turn until a run passes with no fault fired. After
// every fault the run must still end with code 0, write only the documented
// record for the failed step, and leave no slot taken and no digit file behind.
#include <gtest/gtest.h>

#include "fft/engine/fft_engine.h"
#include "pi/compute_pi.h"
#include "tests/support/test_env.h"

namespace {

struct FaultKind {
  const char* name;
  FaultCall call;
  bool shortTransfer;
  std::uint32_t error;
  std::vector<LogRecord> allowed;  // records a fault of this kind may leave
};

// Runs the computation with the rule armed; returns whether a fault fired.
bool RunWithFault(const FaultKind& kind, std::uint32_t nth) {
  FaultReset();
  ScratchDir scratch;
  StartFrame(scratch);
  EXPECT_EQ(InitFftTables(), 0);
  if (kind.shortTransfer) {
    FaultShortNth(kind.call, nth, 100, kind.error);
  } else {
    FaultFailNth(kind.call, nth, kind.error);
  }
  EXPECT_EQ(ComputePi(), 0);
  const bool fired = FaultsFired() > 0;
  FaultReset();
  ReleaseFftTables();

  std::uint32_t slotsTaken = 0;
  for (std::uint8_t count : gWorkPool.useCount) slotsTaken += count;
  EXPECT_EQ(slotsTaken, 0u);
  EXPECT_TRUE(TempDigitFiles().empty());
  StopFrame();
  const auto records = FrameLogRecords(scratch);
  // A failed flush is not logged; every other fault leaves one record.
  EXPECT_EQ(records.size(), fired && !kind.allowed.empty() ? 1u : 0u);
  for (const LogRecord& record : records) {
    EXPECT_NE(std::find(kind.allowed.begin(), kind.allowed.end(), record),
              kind.allowed.end())
        << ::testing::PrintToString(record);
  }
  return fired;
}

TEST(ComputePiFaultLoop, EveryFileFaultIsLoggedAndCleanedUp) {
  const FaultKind kinds[] = {
      {"create",
       FaultCall::kOpenFile,
       false,
       13,
       {ErrorRecord(u"CreateFile() function fail", 13)}},
      {"write",
       FaultCall::kWriteAt,
       false,
       28,
       {ErrorRecord(u"WriteFile() function fail", 28)}},
      {"short write",
       FaultCall::kWriteAt,
       true,
       0,
       {ErrorRecord(u"WriteFile() function fail", 0)}},
      {"flush", FaultCall::kFlush, false, 5, {}},
  };
  for (const FaultKind& kind : kinds) {
    std::uint32_t nth = 1;
    while (true) {
      SCOPED_TRACE(std::string(kind.name) + " #" + std::to_string(nth));
      if (!RunWithFault(kind, nth)) break;
      ++nth;
    }
    std::cout << "[ faults ] " << kind.name << ": " << nth - 1
              << " calls failed in turn\n";
    EXPECT_GT(nth, 1u) << kind.name << " never happened in a run";
  }
}

}  // namespace
