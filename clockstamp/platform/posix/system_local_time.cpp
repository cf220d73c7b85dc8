// POSIX backend of the local-time query: the wall clock broken down in the
// local time zone.
#include "clockstamp/platform/backend.h"

#include <time.h>

#include <limits>

namespace clockstamp::platform {
namespace {

constexpr long kNanosecondsPerMillisecond = 1'000'000;
constexpr int kTmYearBase = 1900;  // struct tm counts years from here
constexpr int kTmMonthBase =
    1;  // struct tm counts months from 0, the record from 1

// The calendar fields of `local` fit the record's 16-bit fields only for years
// 0 to 65535.
bool YearFitsRecord(const tm& local) {
  const long year = static_cast<long>(local.tm_year) + kTmYearBase;
  return year >= 0 && year <= std::numeric_limits<std::uint16_t>::max();
}

std::uint16_t Field(long value) { return static_cast<std::uint16_t>(value); }

}  // namespace

bool ReadSystemLocalTime(CalendarTime& now) noexcept {
  timespec wallClock{};
  if (clock_gettime(CLOCK_REALTIME, &wallClock) != 0) return false;
  const time_t seconds = wallClock.tv_sec;
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr || !YearFitsRecord(local))
    return false;

  now.wYear = Field(static_cast<long>(local.tm_year) + kTmYearBase);
  now.wMonth = Field(local.tm_mon + kTmMonthBase);
  now.wDayOfWeek = Field(local.tm_wday);
  now.wDay = Field(local.tm_mday);
  now.wHour = Field(local.tm_hour);
  now.wMinute = Field(local.tm_min);
  now.wSecond = Field(local.tm_sec);
  now.wMilliseconds = Field(wallClock.tv_nsec / kNanosecondsPerMillisecond);
  return true;
}

}  // namespace clockstamp::platform
