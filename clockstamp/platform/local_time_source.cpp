// Chooses where ReadLocalTime gets the time: the OS backend, or a source a test
// has fixed.
#include "clockstamp/platform/backend.h"

namespace clockstamp::platform {
namespace {

// Process-wide like the clock it stands in for; only tests ever set it.
LocalTimeSource gTestSource = nullptr;

}  // namespace

bool ReadLocalTime(CalendarTime& now) noexcept {
  return gTestSource != nullptr ? gTestSource(now) : ReadSystemLocalTime(now);
}

void SetLocalTimeSourceForTesting(LocalTimeSource source) noexcept {
  gTestSource = source;
}

}  // namespace clockstamp::platform
