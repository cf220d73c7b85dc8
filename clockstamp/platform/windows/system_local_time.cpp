// Windows backend of the local-time query: the system's local time, field by
// field. The system keeps its zone in its settings, so there is no zone file
// to judge.
#include "clockstamp/platform/backend.h"
#include "clockstamp/platform/system_calls.h"

bool ReadSystemLocalTime(LocalCalendarTime& now) noexcept {
  SystemClockReading reading;
  if (!StampSystem().readClock(&reading) || !reading.yearFits) return false;
  now = reading.calendar;
  return true;
}
