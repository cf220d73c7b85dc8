// The POSIX backend's one retry for calls that a signal interrupts. A real
// EINTR cannot be had on demand from the calls it wraps (unlink, fsync or
// ftruncate on a local disk are never interrupted; flock is asked not to
// wait), so the helper is driven by a call that fails as an interrupted one
// does.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <sys/types.h>

#include <cerrno>

#include "platform/posix/retry_on_signal.h"

namespace {

struct RetryCase {
  const char* name;
  int interruptions;  // EINTR failures before the call's own end
  ssize_t endResult;  // what the call gives at its end
  int endError;       // errno with a failing end
  int expectedCalls;
};

TEST(RetryOnSignal, MakesAnInterruptedCallAgainAndNoOtherFailure) {
  const RetryCase cases[] = {
      {"done at once", 0, 0, 0, 1},
      {"interrupted twice, then done", 2, 0, 0, 3},
      {"interrupted, then a byte count", 1, 4096, 0, 2},
      {"interrupted, then refused", 1, -1, EACCES, 2},
      {"refused at once", 0, -1, ENOENT, 1},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    const ssize_t result = RetryOnSignal([&]() -> ssize_t {
      if (calls++ < c.interruptions) {
        errno = EINTR;
        return -1;
      }
      if (c.endResult < 0) errno = c.endError;
      return c.endResult;
    });
    EXPECT_EQ(calls, c.expectedCalls);
    EXPECT_EQ(result, c.endResult);
    if (c.endResult < 0) {
      EXPECT_EQ(errno, c.endError);
    }
  }
}

}  // namespace

#endif  // _WIN32
