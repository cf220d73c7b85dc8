// What Clockstamp writes, with the local time fixed: exactly the minute as
// UTF-16LE digits, replacing whatever the file held before.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "clockstamp/clockstamp.h"
#include "stamp_test_support.h"

namespace clockstamp::test {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Every field but the minute differs from every minute below, so a stamp built
// from the wrong field, or with more than the minute, cannot match.
platform::CalendarTime TimeWithMinute(std::uint16_t minute) {
  return {.wYear = 2047,
          .wMonth = 11,
          .wDayOfWeek = 4,
          .wDay = 23,
          .wHour = 21,
          .wMinute = minute,
          .wSecond = 38,
          .wMilliseconds = 987};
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

}  // namespace
}  // namespace clockstamp::test
