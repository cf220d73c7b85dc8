// Replacing the stamp while the system fails part of the way, through the
// fault-injecting table of system calls: a cut that fails (a file system that
// cannot truncate, one turned read-only, an I/O error), writes cut off
// part-way, every other call of the replacement failing in turn, and calls a
// signal interrupts. The file must end as its old contents, the new stamp, or
// (when neither can be had whole) empty; never a mix that reads as a third
// minute. A file that may be written but not read is reached the way the
// program reaches one, through the write-only open that follows a refused
// read-write open.
#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "clockstamp/clockstamp.h"
#include "stamp_fault_calls.h"
#include "stamp_test_os.h"

namespace {

const std::string kText = "earlier contents, not a stamp";

LocalCalendarTime TimeWithMinute(std::uint16_t minute) {
  return {2039, 3, 1, 14, 8, minute, 51, 4};
}

struct ReplaceCase {
  const char* name;
  std::string old;
  std::uint16_t minute;
  StampAccess access;
  // The file after a run in which every cut fails.
  std::string underFailedCut;
};

void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.name; }

const ReplaceCase kCases[] = {
    {"OneDigitBeforeTwo", Utf16Le("3"), 26, StampAccess::kReadWrite,
     Utf16Le("26")},
    {"TwoDigitsBeforeOne", Utf16Le("59"), 7, StampAccess::kReadWrite,
     Utf16Le("59")},
    {"TwoDigitsBeforeTwo", Utf16Le("59"), 42, StampAccess::kReadWrite,
     Utf16Le("42")},
    {"TextBeforeOne", kText, 7, StampAccess::kReadWrite, kText},
    {"EmptyBeforeTwo", "", 42, StampAccess::kReadWrite, Utf16Le("42")},
    {"WriteOnlyOneDigitBeforeTwo", Utf16Le("3"), 26, StampAccess::kWriteOnly,
     Utf16Le("26")},
    {"WriteOnlyTwoDigitsBeforeOne", Utf16Le("59"), 8, StampAccess::kWriteOnly,
     Utf16Le("59")},
    {"WriteOnlyTextBeforeOne", kText, 8, StampAccess::kWriteOnly, kText},
};

class StampFaultsTest : public StampFaultTest,
                        public ::testing::WithParamInterface<ReplaceCase> {
 protected:
  // Seeds the file and the minute, and for a write-only case refuses the
  // read-write open as a mode that denies reading does.
  void Prepare() {
    StampFaultReset();
    WriteBytes(kStampName, GetParam().old);
    FixLocalTime(TimeWithMinute(GetParam().minute));
    if (GetParam().access == StampAccess::kWriteOnly) {
      StampFaultFailNth(StampCall::kOpenFile, 1, kStampTestCodes.accessDenied);
    }
  }
  std::string NewStamp() const {
    return Utf16Le(std::to_string(GetParam().minute));
  }
};

// A stamp at least as long as the old contents needs no cut at all, so it
// reaches the file even where nothing can be cut; a shorter one keeps the old
// contents when the cut fails, and a write-only file is left untouched.
TEST_P(StampFaultsTest, EveryCutFailingLeavesTheOldStampOrTheNewOne) {
  Prepare();
  StampFaultFailNth(StampCall::kSetFileSize, 1, kStampTestCodes.ioError, true);
  EXPECT_EQ(RunClockstamp(), 0);
  EXPECT_EQ(ReadBytes(kStampName), GetParam().underFailedCut);
  if (NewStamp().size() >= GetParam().old.size()) {
    EXPECT_EQ(StampFaultCalls(StampCall::kSetFileSize), 0u)
        << "cut although the stamp covers the old contents";
  }
}

// The calls of a replacement, each failing in turn: the nth call of a kind
// once, or from the nth on, a transfer after moving none, one, two or three of
// its bytes; until the nth call of the kind is never reached. A file that may
// be read is left empty only when every write fails, so that even the old
// bytes cannot go back.
TEST_P(StampFaultsTest, EachFailingCallLeavesTheOldStampTheNewOneOrNothing) {
  constexpr StampCall kKinds[] = {
      StampCall::kDescribeFile, StampCall::kLockFile, StampCall::kTakeLease,
      StampCall::kReadAt,       StampCall::kWriteAt,  StampCall::kFileSize,
      StampCall::kSetFileSize};
  const ReplaceCase& c = GetParam();
  for (const StampCall kind : kKinds) {
    const bool transfer =
        kind == StampCall::kReadAt || kind == StampCall::kWriteAt;
    for (const bool persistent : {false, true}) {
      for (std::uint32_t keep = 0; keep <= (transfer ? 3u : 0u); ++keep) {
        for (std::uint32_t nth = 1;; ++nth) {
          SCOPED_TRACE(std::string(StampCallName(kind)) + " call " +
                       std::to_string(nth) + (persistent ? " on" : "") +
                       " fails after " + std::to_string(keep) + " bytes");
          Prepare();
          StampFaultFailNth(kind, nth, kStampTestCodes.ioError, persistent,
                            keep);
          EXPECT_EQ(RunClockstamp(), 0);
          const std::string result = ReadBytes(kStampName);
          const bool mayBeEmpty = c.access == StampAccess::kWriteOnly ||
                                  (kind == StampCall::kWriteAt && persistent);
          EXPECT_TRUE(result == c.old || result == NewStamp() ||
                      (mayBeEmpty && result.empty()))
              << "file holds " << result.size() << " bytes";
          if (StampFaultsFired(kind) == 0) break;
        }
      }
    }
  }
}

// The file system turns read-only before the first change of the file, or
// between any two: whatever had reached the file by then stays, so every
// state the replacement passes through must be the old contents, the new
// stamp or an empty file. Old contents longer than any stamp are the one
// exception: they cannot be kept to put back, so the stamp is written over
// their start before the cut.
TEST_P(StampFaultsTest,
       AFileSystemTurningReadOnlyAtAnyStepLeavesNoThirdMinute) {
  const ReplaceCase& c = GetParam();
  if (c.old.size() > kMaxStampBytes && c.access == StampAccess::kReadWrite) {
    GTEST_SKIP() << "old contents longer than any stamp";
  }
  for (std::uint32_t nth = 1;; ++nth) {
    SCOPED_TRACE("changes refused from number " + std::to_string(nth) + " on");
    Prepare();
    StampFaultRefuseChangesFrom(nth, kStampTestCodes.ioError);
    EXPECT_EQ(RunClockstamp(), 0);
    const std::string result = ReadBytes(kStampName);
    EXPECT_TRUE(result == c.old || result == NewStamp() || result.empty())
        << "file holds " << result.size() << " bytes";
    if (StampFaultChangesRefused() == 0) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Stamps, StampFaultsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- Calls a signal interrupts

// An interrupted call did nothing and is no failure of the file: each one the
// program makes is made again, and the file is stamped as without the signal.
// The old text is longer than the stamp, so it is read, written over and cut.
using InterruptedCallsTest = StampFaultTest;

TEST_F(InterruptedCallsTest, AreMadeAgainAndTheMinuteIsStamped) {
  if (kStampTestCodes.interrupted == 0) {
    GTEST_SKIP() << "no call of this system is ended by a signal";
  }
  constexpr StampCall kInterruptible[] = {
      StampCall::kOpenFile, StampCall::kLockFile, StampCall::kReadAt,
      StampCall::kWriteAt, StampCall::kSetFileSize};
  for (const StampCall kind : kInterruptible) {
    SCOPED_TRACE(StampCallName(kind));
    StampFaultReset();
    WriteBytes(kStampName, kText);
    FixLocalTime(TimeWithMinute(7));
    StampFaultFailNth(kind, 1, kStampTestCodes.interrupted);
    EXPECT_EQ(RunClockstamp(), 0);
    EXPECT_EQ(StampFaultsFired(kind), 1u);
    EXPECT_EQ(ReadBytes(kStampName), Utf16Le("7"));
  }
  // Every kind at once, each refused the first time.
  StampFaultReset();
  WriteBytes(kStampName, kText);
  for (const StampCall kind : kInterruptible) {
    StampFaultFailNth(kind, 1, kStampTestCodes.interrupted);
  }
  EXPECT_EQ(RunClockstamp(), 0);
  EXPECT_EQ(ReadBytes(kStampName), Utf16Le("7"));
}

}  // namespace
