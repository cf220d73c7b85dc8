// A hold on the stamp file that passes: on Windows a virus scanner or indexer
// opens a file that was just closed for a few milliseconds, and the open then
// meets a sharing or lock violation. The program tries again after growing
// pauses, about a second in all, and stamps once the hold has passed; a hold
// that lasts makes it back off as before, the file untouched.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "clockstamp/clockstamp.h"
#include "stamp_fault_calls.h"
#include "stamp_test_os.h"
#include "tests/support/test_os.h"

namespace {

const std::string kEarlier = "earlier contents, not a stamp";
constexpr LocalCalendarTime kTimeAtMinute42{2031, 5, 2, 13, 9, 42, 17, 250};
// The open and its six further tries.
constexpr std::uint32_t kOpens = 7;

class PassingHoldTest : public StampFaultTest {
 protected:
  void SetUp() override {
    StampFaultTest::SetUp();
    if (kStampTestCodes.sharingViolation == 0) {
      GTEST_SKIP() << "this system refuses no open for another's sharing";
    }
    WriteBytes(kStampName, kEarlier);
    FixLocalTime(kTimeAtMinute42);
  }
};

TEST_F(PassingHoldTest, IsWaitedOutAndTheFileStamped) {
  for (const std::uint32_t code :
       {kStampTestCodes.sharingViolation, kStampTestCodes.lockViolation}) {
    SCOPED_TRACE("code " + std::to_string(code));
    StampFaultReset();
    WriteBytes(kStampName, kEarlier);
    StampFaultFailFirst(StampCall::kOpenFile, 3, code);
    EXPECT_EQ(RunClockstamp(), 0);
    EXPECT_EQ(ReadBytes(kStampName), Utf16Le("42"));
    EXPECT_EQ(StampFaultCalls(StampCall::kOpenFile), 4u);
    EXPECT_EQ(StampFaultPausedMilliseconds(), 16u + 32u + 64u);
  }
}

TEST_F(PassingHoldTest, ALastingHoldStillBacksOffAfterAboutASecond) {
  StampFaultFailNth(StampCall::kOpenFile, 1, kStampTestCodes.sharingViolation,
                    true);
  EXPECT_EQ(RunClockstamp(), 0);
  EXPECT_EQ(ReadBytes(kStampName), kEarlier);
  EXPECT_EQ(StampFaultCalls(StampCall::kOpenFile), kOpens);
  EXPECT_EQ(StampFaultPausedMilliseconds(), 1008u);
}

// Any other refusal is no hold that passes: no pause, no further try.
TEST_F(PassingHoldTest, OtherRefusalsAreNotRetried) {
  StampFaultFailNth(StampCall::kOpenFile, 1, kStampTestCodes.ioError, true);
  EXPECT_EQ(RunClockstamp(), 0);
  EXPECT_EQ(ReadBytes(kStampName), kEarlier);
  EXPECT_EQ(StampFaultCalls(StampCall::kOpenFile), 1u);
  EXPECT_EQ(StampFaultPausedMilliseconds(), 0u);
}

// A second process opens the file sharing it for reading alone, neither for
// writing nor for deleting, and lets go after 100 ms, as a scanner does.
TEST_F(PassingHoldTest, ASecondProcessHoldingTheFileBrieflyIsWaitedOut) {
  testos::FileHolder holder(FILE_HOLDER_EXE, kStampName,
                            testos::HoldMode::kReadOnly);
  ASSERT_TRUE(holder.Holding());
  int holderExit = -1;
  std::thread release([&holder, &holderExit] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holderExit = holder.Release();
  });
  EXPECT_EQ(RunClockstamp(), 0);
  release.join();
  EXPECT_EQ(holderExit, 0);
  EXPECT_EQ(ReadBytes(kStampName), Utf16Le("42"));
  EXPECT_GT(StampFaultPausedMilliseconds(), 0u)
      << "the first open was not refused: the hold was not in place";
}

}  // namespace
