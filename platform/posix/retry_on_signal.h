// The one way the POSIX backend makes a system call that a signal can
// interrupt.
#pragma once

#include <errno.h>

// Makes the call again for as long as it fails with EINTR: a signal that
// arrived before the call did its work (a handler installed without
// SA_RESTART, or a file system that never restarts) is no failure of ours.
// Returns the last result; errno is the call's own.
//
// close() is the exception and never goes through here: the descriptor is
// released even when close is interrupted, so a second close could end a
// descriptor that another open has just been given.
template <typename Call>
auto RetryOnSignal(Call call) -> decltype(call()) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}
