// POSIX backend of the local-time query: the wall clock broken down in the
// local time zone, once the C library has loaded the zone the environment asks
// for.
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "clockstamp/platform/backend.h"

namespace {

constexpr long kNanosecondsPerMillisecond = 1'000'000;
constexpr int kTmYearBase = 1900;  // struct tm counts years from here
// struct tm counts months from 0, the record from 1.
constexpr int kTmMonthBase = 1;

// The calendar fields of `local` fit the record's 16-bit fields only for years
// 0 to 65535.
bool YearFitsRecord(const tm& local) noexcept {
  const long year = static_cast<long>(local.tm_year) + kTmYearBase;
  return year >= 0 && year <= std::numeric_limits<std::uint16_t>::max();
}

std::uint16_t Field(long value) noexcept {
  return static_cast<std::uint16_t>(value);
}

// Loads the time zone TZ names (or the system's) and tells whether the C
// library got it. A zone file that cannot be read (none of that name, no
// descriptor left to read it with) is not an error to the library: glibc
// falls back to reading TZ as a rule, and a zone name is no valid rule, so it
// ends with offset 0, no daylight time and no name for one; a zone it loaded
// always names its daylight time, or repeats its standard name there. That
// fallback is taken as a failure unless its name says UTC or GMT, whose minute
// it has right. Without TZ the library's fallback for an unreadable system zone
// is plain UTC, which cannot be told from a system set to UTC.
[[nodiscard]] bool LoadLocalZone() noexcept {
  tzset();
  const char* asked = std::getenv("TZ");
  if (asked == nullptr || asked[0] == '\0') return true;
  const bool fellBack = timezone == 0 && daylight == 0 &&
                        tzname[1] != nullptr && tzname[1][0] == '\0';
  if (!fellBack) return true;
  return tzname[0] != nullptr && (std::strcmp(tzname[0], "UTC") == 0 ||
                                  std::strcmp(tzname[0], "GMT") == 0);
}

}  // namespace

bool ReadSystemLocalTime(LocalCalendarTime& now) noexcept {
  if (!LoadLocalZone()) return false;
  timespec wallClock{};
  if (clock_gettime(CLOCK_REALTIME, &wallClock) != 0) return false;
  const time_t seconds = wallClock.tv_sec;
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr || !YearFitsRecord(local)) {
    return false;
  }

  now.year = Field(static_cast<long>(local.tm_year) + kTmYearBase);
  now.month = Field(local.tm_mon + kTmMonthBase);
  now.dayOfWeek = Field(local.tm_wday);
  now.day = Field(local.tm_mday);
  now.hour = Field(local.tm_hour);
  now.minute = Field(local.tm_min);
  now.second = Field(local.tm_sec);
  now.milliseconds = Field(wallClock.tv_nsec / kNanosecondsPerMillisecond);
  return true;
}
