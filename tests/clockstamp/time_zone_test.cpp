// The built Clockstamp program in a time zone whose offset is not a whole
// hour, where falling back to UTC shows in the minute: with one descriptor to
// spare, and with a zone that cannot be loaded. The file must hold the local
// minute or be left untouched, never the UTC minute.
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stamp_test_os.h"
#include "stamp_test_support.h"
#include "tests/support/test_os.h"

namespace {

constexpr char kEarlier[] = "earlier contents, not a stamp";
constexpr char kIndiaZone[] = "TZ=Asia/Kolkata";  // UTC+5:30, no daylight time

// The minute in India now, from the UTC clock alone.
int IndiaMinuteNow() {
  const std::time_t now = std::time(nullptr);
  return static_cast<int>((now / 60 + 30) % 60);
}

bool IsIndiaStampOrUntouched(const std::string& bytes, int first, int last) {
  return bytes == kEarlier || bytes == Utf16Le(std::to_string(first)) ||
         bytes == Utf16Le(std::to_string(last));
}

bool HasIndiaZoneData() {
  std::error_code error;
  return std::filesystem::exists("/usr/share/zoneinfo/Asia/Kolkata", error);
}

using TimeZoneTest = ScratchDirTest;

// One descriptor beyond the standard streams: the zone file and the stamp file
// cannot both be open at once. Two to spare is the control.
TEST_F(TimeZoneTest, FewDescriptorsGiveTheLocalMinuteOrNoStamp) {
  if (!CanLimitDescriptors()) {
    GTEST_SKIP() << "no limit on open files can be set for a program here";
  }
  if (!HasIndiaZoneData()) GTEST_SKIP() << "no zone data for Asia/Kolkata";
  for (const int limit : {4, 5}) {
    SCOPED_TRACE("descriptor limit " + std::to_string(limit));
    WriteBytes(kStampName, kEarlier);
    const int before = IndiaMinuteNow();
    EXPECT_EQ(
        RunProgramWithDescriptorLimit(CLOCKSTAMP_EXE, {kIndiaZone}, limit), 0);
    const int after = IndiaMinuteNow();
    const std::string result = ReadBytes(kStampName);
    EXPECT_TRUE(IsIndiaStampOrUntouched(result, before, after))
        << "file holds " << result.size() << " bytes; the minute in India was "
        << before << " to " << after;
  }
}

// A zone name the C library finds no file for: it quietly counts the time as
// UTC, so the program must leave the file alone. Only glibc tells the program
// the zone was not loaded.
TEST_F(TimeZoneTest, AZoneThatCannotBeLoadedLeavesTheFileAlone) {
#ifndef __GLIBC__
  GTEST_SKIP() << "the C library does not show that a zone was not loaded";
#endif
  WriteBytes(kStampName, kEarlier);
  EXPECT_EQ(testos::RunProgram(CLOCKSTAMP_EXE, {"TZ=Nowhere/No_Such_Zone"}), 0);
  EXPECT_EQ(ReadBytes(kStampName), kEarlier);

  // A zone that loads, and UTC, are stamped as ever.
  if (HasIndiaZoneData()) {
    const int before = IndiaMinuteNow();
    EXPECT_EQ(testos::RunProgram(CLOCKSTAMP_EXE, {kIndiaZone}), 0);
    const int after = IndiaMinuteNow();
    const std::string result = ReadBytes(kStampName);
    EXPECT_TRUE(result != kEarlier &&
                IsIndiaStampOrUntouched(result, before, after));
  }
  WriteBytes(kStampName, kEarlier);
  EXPECT_EQ(testos::RunProgram(CLOCKSTAMP_EXE, {"TZ=UTC0"}), 0);
  EXPECT_NE(ReadBytes(kStampName), kEarlier);
}

}  // namespace
