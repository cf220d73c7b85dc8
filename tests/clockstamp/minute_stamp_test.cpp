// What Clockstamp writes, with the local time fixed: exactly the minute as
// UTF-16LE digits, replacing whatever the file held before, also in a file it
// may write but not read.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "clockstamp/clockstamp.h"
#include "stamp_test_support.h"
#include "tests/support/test_os.h"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Every field but the minute differs from every minute below, so a stamp built
// from the wrong field, or with more than the minute, cannot match.
LocalCalendarTime TimeWithMinute(std::uint16_t minute) {
  return {.year = 2047,
          .month = 11,
          .dayOfWeek = 4,
          .day = 23,
          .hour = 21,
          .minute = minute,
          .second = 38,
          .milliseconds = 987};
}

struct MinuteCase {
  std::uint16_t minute;
  std::string_view expectedBytes;
};

void PrintTo(const MinuteCase& c, std::ostream* out) {
  *out << "minute " << c.minute;
}

class MinuteStampTest : public ScratchDirTest,
                        public ::testing::WithParamInterface<MinuteCase> {};

TEST_P(MinuteStampTest, FileHoldsOnlyTheMinuteAsUtf16LeDigits) {
  FixLocalTime(TimeWithMinute(GetParam().minute));
  EXPECT_EQ(RunClockstamp(), 0);
  EXPECT_EQ(ReadBytes(kStampName), GetParam().expectedBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Minutes, MinuteStampTest,
    ::testing::Values(MinuteCase{0, "0\0"sv}, MinuteCase{7, "7\0"sv},
                      MinuteCase{9, "9\0"sv},
                      MinuteCase{10,
                                 "1\0"
                                 "0\0"sv},
                      MinuteCase{42,
                                 "4\0"
                                 "2\0"sv},
                      MinuteCase{59,
                                 "5\0"
                                 "9\0"sv},
                      // Beyond any real minute: the text buffer still holds
                      // every 16-bit value.
                      MinuteCase{65535,
                                 "6\0"
                                 "5\0"
                                 "5\0"
                                 "3\0"
                                 "5\0"sv}),
    [](const auto& info) {
      return "Minute" + std::to_string(info.param.minute);
    });

struct ReplaceCase {
  const char* name;
  std::string previous;
  std::uint16_t minute;
  std::string_view expectedBytes;
};

void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.name; }

class ExistingFileTest : public ScratchDirTest,
                         public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ExistingFileTest, IsTruncatedAndReplaced) {
  WriteBytes(kStampName, GetParam().previous);
  FixLocalTime(TimeWithMinute(GetParam().minute));
  EXPECT_EQ(RunClockstamp(), 0);
  EXPECT_EQ(ReadBytes(kStampName), GetParam().expectedBytes);
}

INSTANTIATE_TEST_SUITE_P(
    PreviousContents, ExistingFileTest,
    ::testing::Values(ReplaceCase{"LongText", std::string(1000, 'x'), 7,
                                  "7\0"sv},
                      ReplaceCase{"LongerStamp",
                                  "5\0"
                                  "9\0"s,
                                  7, "7\0"sv},
                      ReplaceCase{"Empty", "", 42,
                                  "4\0"
                                  "2\0"sv}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A file its user may write but not read

// The seeded contents, and what the stamp must be, for the functions below:
// they run in a child process as another user, so they take no arguments.
std::string_view gWriteOnlySeed;

// Makes the stamp file as the user that will run the program, with the mode
// that lets that user write but not read it. 2 when reading is not refused all
// the same (mode bits do not bind this user, or do not exist here).
int SeedWriteOnlyFile() {
  WriteBytes(kStampName, gWriteOnlySeed);
  std::filesystem::permissions(kStampName, std::filesystem::perms::owner_write);
  return std::ifstream(kStampName, std::ios::binary).is_open() ? 2 : 0;
}

// Runs `call` as the user the stamp file is made for: another user when the
// tests run as root (root reads every file whatever its mode), else this one.
std::string RunAsFileUser(int (*call)()) {
  if (testos::CanRunAsOtherUser()) return testos::RunInChildAsOtherUser(call);
  return "exited " + std::to_string(call());
}

class WriteOnlyFileTest
    : public ScratchDirTest,
      public ::testing::WithParamInterface<std::string_view> {};

TEST_P(WriteOnlyFileTest, IsStampedWithoutBeingRead) {
  std::filesystem::permissions(Dir(), std::filesystem::perms::all);
  gWriteOnlySeed = GetParam();
  const std::string seeded = RunAsFileUser(&SeedWriteOnlyFile);
  if (seeded == "exited 2") {
    GTEST_SKIP() << "the file's mode does not refuse reading to the user "
                    "that runs the program here (no user to switch to)";
  }
  ASSERT_EQ(seeded, "exited 0");
  FixLocalTime(TimeWithMinute(7));

  EXPECT_EQ(RunAsFileUser(&RunClockstamp), "exited 0");
  std::filesystem::permissions(kStampName, std::filesystem::perms::owner_read,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(ReadBytes(kStampName), "7\0"sv);
}

constexpr const char* kWriteOnlyCaseNames[] = {"LongText", "LongerStamp",
                                               "Empty"};

INSTANTIATE_TEST_SUITE_P(PreviousContents, WriteOnlyFileTest,
                         ::testing::Values("earlier contents, not a stamp"sv,
                                           "5\0"
                                           "9\0"sv,
                                           ""sv),
                         [](const auto& info) {
                           return kWriteOnlyCaseNames[info.index];
                         });

// A failed write into such a file cannot put back bytes that were never read:
// the file is left as it was when nothing reached it, and emptied when part of
// the stamp did, never left holding part of it.
struct WriteOnlyFailureCase {
  const char* name;
  std::uint64_t fileSizeLimit;
  std::string_view expected;
};

void PrintTo(const WriteOnlyFailureCase& c, std::ostream* out) {
  *out << c.name;
}

std::uint64_t gWriteOnlyFileSizeLimit = 0;

int RunClockstampWithFileSizeLimit() {
  return testos::RunInChildWithFileSizeLimit(
             &RunClockstamp, gWriteOnlyFileSizeLimit) == "exited 0"
             ? 0
             : 1;
}

class WriteOnlyFailedWriteTest
    : public ScratchDirTest,
      public ::testing::WithParamInterface<WriteOnlyFailureCase> {};

TEST_P(WriteOnlyFailedWriteTest, LeavesNoPartOfAStamp) {
  if (!testos::CanLimitFileSize()) {
    GTEST_SKIP() << "no limit on file size can cut a write short here";
  }
  std::filesystem::permissions(Dir(), std::filesystem::perms::all);
  gWriteOnlySeed =
      "5\0"
      "9\0"sv;
  const std::string seeded = RunAsFileUser(&SeedWriteOnlyFile);
  if (seeded == "exited 2") {
    GTEST_SKIP() << "the file's mode does not refuse reading to the user "
                    "that runs the program here (no user to switch to)";
  }
  ASSERT_EQ(seeded, "exited 0");
  FixLocalTime(TimeWithMinute(42));
  gWriteOnlyFileSizeLimit = GetParam().fileSizeLimit;

  EXPECT_EQ(RunAsFileUser(&RunClockstampWithFileSizeLimit), "exited 0");
  std::filesystem::permissions(kStampName, std::filesystem::perms::owner_read,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(ReadBytes(kStampName), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, WriteOnlyFailedWriteTest,
    ::testing::Values(WriteOnlyFailureCase{"NothingFits", 0,
                                           "5\0"
                                           "9\0"sv},
                      WriteOnlyFailureCase{"OneUnitFits", 2, ""sv}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
