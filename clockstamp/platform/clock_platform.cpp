// The layer's common code: the table of system calls in use, the stamp file's
// owner, where ReadLocalTime gets the time (the OS backend, or a source a test
// has fixed) and how a backend judges the file it opened (with a test's filter
// over what the handle reported, when one is set).
#include "clockstamp/platform/backend.h"
#include "clockstamp/platform/system_calls.h"

namespace {

// Process-wide like the clock and files they stand in for; only tests ever set
// them. A null table means the backend's own.
const StampSystemCalls* gInstalledCalls = nullptr;
LocalTimeSource gTestSource = nullptr;
StampFileIdentityFilter gIdentityFilter = nullptr;

}  // namespace

const StampSystemCalls& StampSystem() noexcept {
  return gInstalledCalls != nullptr ? *gInstalledCalls
                                    : NativeStampSystemCalls();
}

const StampSystemCalls* InstallStampSystemCallsForTesting(
    const StampSystemCalls* calls) noexcept {
  const StampSystemCalls* previous = &StampSystem();
  gInstalledCalls = calls;
  return previous;
}

StampFile::~StampFile() { CloseStampFile(*this); }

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
