// Windows backend of the local-time query: the system's local time, field by
// field.
#include <windows.h>

#include "clockstamp/platform/backend.h"

bool ReadSystemLocalTime(LocalCalendarTime& now) noexcept {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  now.year = local.wYear;
  now.month = local.wMonth;
  now.dayOfWeek = local.wDayOfWeek;
  now.day = local.wDay;
  now.hour = local.wHour;
  now.minute = local.wMinute;
  now.second = local.wSecond;
  now.milliseconds = local.wMilliseconds;
  return true;
}
