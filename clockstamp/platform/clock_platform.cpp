// The layer's common code: where ReadLocalTime gets the time (the OS backend,
// or a source a test has fixed) and how a backend judges the file it opened
// (with a test's filter over what the handle reported, when one is set).
#include "clockstamp/platform/backend.h"

namespace {

// Process-wide like the clock and files they stand in for; only tests ever set
// them.
LocalTimeSource gTestSource = nullptr;
StampFileIdentityFilter gIdentityFilter = nullptr;

}  // namespace

bool ReadLocalTime(LocalCalendarTime& now) noexcept {
  return gTestSource != nullptr ? gTestSource(now) : ReadSystemLocalTime(now);
}

void SetLocalTimeSourceForTesting(LocalTimeSource source) noexcept {
  gTestSource = source;
}

bool MayStampFileWithIdentity(StampFileIdentity identity) noexcept {
  if (gIdentityFilter != nullptr) gIdentityFilter(identity);
  return identity.kind == StampFileKind::kRegular && identity.links == 1;
}

void SetStampFileIdentityFilterForTesting(
    StampFileIdentityFilter filter) noexcept {
  gIdentityFilter = filter;
}
