// What each OS backend of the Clockstamp platform layer provides beyond the
// public interface. Included only by the layer's own sources.
#pragma once

#include "clockstamp/platform/clock_platform.h"

namespace clockstamp::platform {

// The OS's own local-time query, free of any test override.
[[nodiscard]] bool ReadSystemLocalTime(CalendarTime& now) noexcept;

}  // namespace clockstamp::platform
