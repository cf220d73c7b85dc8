// The one way the POSIX backend makes a system call that a signal can
// interrupt: again, for as long as it fails with EINTR. A caught signal that
// arrives while the call waits (a slow file system, a lock, a network file)
// ends the call before it did anything; that is no failure of the file.
//
// The calls come from the table of system calls (system_calls.h), whose
// entries fail with false or kNoStampHandle and leave errno set. close is
// never passed here: on Linux the descriptor is gone even when close reports
// EINTR, and closing it again could close a descriptor that has been handed
// out anew in the meantime.
#pragma once

#include <cerrno>
#include <cstdint>

#include "clockstamp/platform/clock_platform.h"

[[nodiscard]] inline bool CallFailed(bool done) noexcept { return !done; }
[[nodiscard]] inline bool CallFailed(std::intptr_t handle) noexcept {
  return handle == kNoStampHandle;
}

// Calls `call` until it succeeds or fails with anything but EINTR, and
// returns that result (errno as the last call left it).
template <typename Call>
[[nodiscard]] auto RetryOnSignal(Call call) noexcept -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (!CallFailed(result) || errno != EINTR) return result;
  }
}
