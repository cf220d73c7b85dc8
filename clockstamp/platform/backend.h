// What each OS backend of the Clockstamp platform layer provides beyond the
// public interface, and what the layer's common code provides to the backends.
// Included only by the layer's own sources.
#pragma once

#include "clockstamp/platform/clock_platform.h"

// The OS's own local-time query, free of any test override.
[[nodiscard]] bool ReadSystemLocalTime(LocalCalendarTime& now) noexcept;

// Whether the file whose handle reported `identity` may be stamped: a regular
// file with no second name (a second hard link could be someone else's file
// planted under the stamp's name). Applies the test filter, if one is set.
[[nodiscard]] bool MayStampFileWithIdentity(
    StampFileIdentity identity) noexcept;
