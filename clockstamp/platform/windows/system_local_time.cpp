// Windows backend of the local-time query: the system's local time, field by
// field.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "clockstamp/platform/backend.h"

bool ReadSystemLocalTime(LocalCalendarTime& now) noexcept {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  now.wYear = local.wYear;
  now.wMonth = local.wMonth;
  now.wDayOfWeek = local.wDayOfWeek;
  now.wDay = local.wDay;
  now.wHour = local.wHour;
  now.wMinute = local.wMinute;
  now.wSecond = local.wSecond;
  now.wMilliseconds = local.wMilliseconds;
  return true;
}
