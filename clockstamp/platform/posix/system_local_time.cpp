// POSIX backend of the local-time query: the wall clock broken down in the
// local time zone, once the C library has loaded the zone the environment asks
// for, and only when nothing shows that it quietly failed to.
#include <cstdlib>
#include <cstring>

#include "clockstamp/platform/backend.h"
#include "clockstamp/platform/posix/retry_on_signal.h"
#include "clockstamp/platform/posix/zone_file_reader.h"
#include "clockstamp/platform/system_calls.h"

namespace {

// The system's zone file: what the C library loads when TZ is unset, or when
// TZ names this very file.
constexpr char kSystemZonePath[] = "/etc/localtime";

bool NamedUtc(const char* name) noexcept {
  return name != nullptr &&
         (std::strcmp(name, "UTC") == 0 || std::strcmp(name, "GMT") == 0);
}

// Whether the zone TZ names (when it names one) was loaded. A zone file that
// cannot be read (none of that name, no descriptor left to read it with) is
// not an error to the library: glibc falls back to reading TZ as a rule, and a
// zone name is no valid rule, so it ends with offset 0, no daylight time and
// no name for one; a zone it loaded always names its daylight time, or repeats
// its standard name there. That fallback is taken as a failure unless its name
// says UTC or GMT, whose minute it has right.
[[nodiscard]] bool NamedZoneLoaded(const SystemClockReading& reading) noexcept {
  const char* asked = std::getenv("TZ");
  if (asked == nullptr || asked[0] == '\0') return true;
  const bool fellBack =
      reading.standardOffsetWest == 0 && !reading.hasDaylightTime &&
      reading.daylightName != nullptr && reading.daylightName[0] == '\0';
  return !fellBack || NamedUtc(reading.standardName);
}

// Whether the local time comes from the system's zone file: TZ is unset, or
// names that file (a leading colon only says "a file").
[[nodiscard]] bool UsesSystemZone() noexcept {
  const char* asked = std::getenv("TZ");
  if (asked == nullptr) return true;
  if (asked[0] == ':') ++asked;
  return std::strcmp(asked, kSystemZonePath) == 0;
}

// What the C library gives when the system's zone file could not be loaded:
// UTC, and nothing to tell it from a system set to UTC (it may also end with
// no zone name at all when memory ran out half-way).
[[nodiscard]] bool LooksLikeUtcFallback(
    const SystemClockReading& reading) noexcept {
  return reading.utcOffset == 0 &&
         (reading.zoneName == nullptr || reading.zoneName[0] == '\0' ||
          std::strcmp(reading.zoneName, "UTC") == 0);
}

// Asks `question` of the system's zone file, opened for reading; `unopened`
// when it cannot be opened.
template <typename Question>
[[nodiscard]] bool AskSystemZoneFile(Question question,
                                     bool unopened) noexcept {
  const std::intptr_t file =
      RetryOnSignal([] { return StampSystem().openZoneFile(kSystemZonePath); });
  if (file == kNoStampHandle) return unopened;
  const bool answer = question(file);
  // Only read from: a failed close loses nothing.
  StampSystem().close(file);
  return answer;
}

// Whether the C library may be left to load the system's zone file. Some
// shapes it does not refuse but mishandles: a FIFO (or a device) it waits on
// for ever, and a zone file that declares no local time types it crashes on.
// Those are not loaded at all. Anything else it loads or refuses itself; a
// refusal shows as UTC and is judged after (UtcIsTheSystemZone), so a file
// that cannot be opened here is left to that.
[[nodiscard]] bool SystemZoneMayBeLoaded() noexcept {
  switch (StampSystem().zoneFileKind(kSystemZonePath)) {
    case ZoneFileKind::kNone:
    case ZoneFileKind::kUnknown:
      return true;
    case ZoneFileKind::kOther:
      return false;
    case ZoneFileKind::kRegular:
      break;
  }
  return AskSystemZoneFile(&ZoneFileDeclaresLocalTimes, true);
}

// Whether the C library's UTC is right although it may stand for a system
// zone file it could not load: there is no such file at all (nothing to
// load), or the file is readable and itself says UTC. Anything else (a file
// or link the process cannot open or read, one that is no valid zone, one in
// another zone, a shortage of memory or descriptors on the way) means the
// zone the system is set to is unknown.
[[nodiscard]] bool UtcIsTheSystemZone() noexcept {
  const ZoneFileKind kind = StampSystem().zoneFileKind(kSystemZonePath);
  if (kind == ZoneFileKind::kNone) return true;
  if (kind != ZoneFileKind::kRegular) return false;
  return AskSystemZoneFile(&IsUniversalZoneFile, false);
}

}  // namespace

bool ReadSystemLocalTime(LocalCalendarTime& now) noexcept {
  const bool systemZone = UsesSystemZone();
  if (systemZone && !SystemZoneMayBeLoaded()) return false;
  SystemClockReading reading;
  if (!StampSystem().readClock(&reading) || !reading.yearFits ||
      !NamedZoneLoaded(reading)) {
    return false;
  }
  if (systemZone && LooksLikeUtcFallback(reading) && !UtcIsTheSystemZone()) {
    return false;
  }
  now = reading.calendar;
  return true;
}
