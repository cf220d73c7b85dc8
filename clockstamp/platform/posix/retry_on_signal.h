// The one way the POSIX backend makes a system call that a signal can
// interrupt: again, for as long as it fails with EINTR. A caught signal that
// arrives while the call waits (a slow file system, a lock, a network file)
// ends the call before it did anything; that is no failure of the file.
//
// close is never passed here: on Linux the descriptor is gone even when close
// reports EINTR, and closing it again could close a descriptor that has been
// handed out anew in the meantime.
#pragma once

#include <cerrno>

// Calls `call` until it returns anything but -1 with errno EINTR, and returns
// that result (errno as the last call left it).
template <typename Call>
[[nodiscard]] auto RetryOnSignal(Call call) noexcept -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}
