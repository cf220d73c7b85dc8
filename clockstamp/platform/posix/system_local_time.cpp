// POSIX backend of the local-time query: the wall clock broken down in the
// local time zone, once the C library has loaded the zone the environment asks
// for, and only when nothing shows that it quietly failed to.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "clockstamp/platform/backend.h"
#include "clockstamp/platform/posix/retry_on_signal.h"

namespace {

constexpr long kNanosecondsPerMillisecond = 1'000'000;
constexpr int kTmYearBase = 1900;  // struct tm counts years from here
// struct tm counts months from 0, the record from 1.
constexpr int kTmMonthBase = 1;

// The system's zone file: what the C library loads when TZ is unset, or when
// TZ names this very file.
constexpr char kSystemZonePath[] = "/etc/localtime";

// The calendar fields of `local` fit the record's 16-bit fields only for years
// 0 to 65535.
bool YearFitsRecord(const tm& local) noexcept {
  const long year = static_cast<long>(local.tm_year) + kTmYearBase;
  return year >= 0 && year <= std::numeric_limits<std::uint16_t>::max();
}

std::uint16_t Field(long value) noexcept {
  return static_cast<std::uint16_t>(value);
}

// Whether the zone TZ names (when it names one) was loaded. A zone file that
// cannot be read (none of that name, no descriptor left to read it with) is
// not an error to the library: glibc falls back to reading TZ as a rule, and a
// zone name is no valid rule, so it ends with offset 0, no daylight time and
// no name for one; a zone it loaded always names its daylight time, or repeats
// its standard name there. That fallback is taken as a failure unless its name
// says UTC or GMT, whose minute it has right.
[[nodiscard]] bool NamedZoneLoaded() noexcept {
  const char* asked = std::getenv("TZ");
  if (asked == nullptr || asked[0] == '\0') return true;
  const bool fellBack = timezone == 0 && daylight == 0 &&
                        tzname[1] != nullptr && tzname[1][0] == '\0';
  if (!fellBack) return true;
  return tzname[0] != nullptr && (std::strcmp(tzname[0], "UTC") == 0 ||
                                  std::strcmp(tzname[0], "GMT") == 0);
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
[[nodiscard]] bool LooksLikeUtcFallback(const tm& local) noexcept {
  return local.tm_gmtoff == 0 &&
         (local.tm_zone == nullptr || local.tm_zone[0] == '\0' ||
          std::strcmp(local.tm_zone, "UTC") == 0);
}

// ---- The system's zone file, read by the program itself

// The zone file format: a 44-byte header ("TZif", a version, 15 reserved
// bytes, six big-endian 32-bit counts), then the data those counts size.
// From version 2 on a second header and data block with 64-bit times
// follow the first; they describe the zone at least as fully, so they are the
// ones judged.
constexpr std::size_t kTzifHeaderBytes = 44;
constexpr std::size_t kTzifCountsAt = 20;
constexpr std::size_t kTzifTypeBytes = 6;  // UT offset (32-bit), isdst, name
// A type index is one byte, so a valid file has 1 to 256 local time types.
constexpr std::uint32_t kTzifMostTypes = 256;

// The six counts of a header, in file order.
struct TzifCounts {
  std::uint32_t utIndicators = 0;
  std::uint32_t standardIndicators = 0;
  std::uint32_t leapSeconds = 0;
  std::uint32_t transitions = 0;
  std::uint32_t types = 0;
  std::uint32_t nameBytes = 0;
};

std::uint32_t BigEndian32(const std::uint8_t* bytes) noexcept {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// Reads exactly `into.size()` bytes at `offset`; false when the file ends
// first or cannot be read.
[[nodiscard]] bool ReadExactlyAt(int fd, std::uint64_t offset,
                                 std::span<std::uint8_t> into) noexcept {
  std::size_t got = 0;
  while (got < into.size()) {
    const std::uint64_t at = offset + got;
    if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return false;
    }
    const ssize_t now = RetryOnSignal([fd, at, into, got] {
      return pread(fd, into.data() + got, into.size() - got,
                   static_cast<off_t>(at));
    });
    if (now <= 0) return false;
    got += static_cast<std::size_t>(now);
  }
  return true;
}

// Reads the header at `offset`; false unless it is one. `version` is its
// version byte.
[[nodiscard]] bool ReadTzifHeader(int fd, std::uint64_t offset,
                                  TzifCounts& counts,
                                  std::uint8_t& version) noexcept {
  std::array<std::uint8_t, kTzifHeaderBytes> header{};
  if (!ReadExactlyAt(fd, offset, header) ||
      std::memcmp(header.data(), "TZif", 4) != 0) {
    return false;
  }
  version = header[4];
  const std::uint8_t* field = header.data() + kTzifCountsAt;
  counts.utIndicators = BigEndian32(field);
  counts.standardIndicators = BigEndian32(field + 4);
  counts.leapSeconds = BigEndian32(field + 8);
  counts.transitions = BigEndian32(field + 12);
  counts.types = BigEndian32(field + 16);
  counts.nameBytes = BigEndian32(field + 20);
  return true;
}

// The bytes of a data block described by `counts` with times of `timeBytes`
// (4 in the first block, 8 in the second).
std::uint64_t TzifDataBytes(const TzifCounts& counts,
                            std::uint64_t timeBytes) noexcept {
  return std::uint64_t{counts.transitions} * (timeBytes + 1) +
         std::uint64_t{counts.types} * kTzifTypeBytes + counts.nameBytes +
         std::uint64_t{counts.leapSeconds} * (timeBytes + 4) +
         counts.standardIndicators + counts.utIndicators;
}

// Whether every local time type from `offset` on (`types` of them) is UT
// offset 0. Read a few at a time into a small fixed buffer: nothing here may
// need memory the process might not get.
[[nodiscard]] bool EveryTypeIsUniversal(int fd, std::uint64_t offset,
                                        std::uint32_t types) noexcept {
  constexpr std::uint32_t kTypesPerRead = 32;
  std::array<std::uint8_t, kTypesPerRead * kTzifTypeBytes> buffer{};
  for (std::uint32_t done = 0; done < types;) {
    const std::uint32_t now = std::min(kTypesPerRead, types - done);
    const std::span<std::uint8_t> chunk(buffer.data(), now * kTzifTypeBytes);
    if (!ReadExactlyAt(fd, offset + std::uint64_t{done} * kTzifTypeBytes,
                       chunk)) {
      return false;
    }
    for (std::uint32_t i = 0; i < now; ++i) {
      if (BigEndian32(chunk.data() + i * kTzifTypeBytes) != 0) return false;
    }
    done += now;
  }
  return true;
}

// Whether the open zone file is a valid one whose every local time is UTC, so
// that the UTC minute is its minute too.
[[nodiscard]] bool IsUniversalZone(int fd) noexcept {
  TzifCounts counts;
  std::uint8_t version = 0;
  if (!ReadTzifHeader(fd, 0, counts, version)) return false;
  std::uint64_t block = kTzifHeaderBytes;
  std::uint64_t timeBytes = 4;
  if (version != 0) {
    const std::uint64_t second = block + TzifDataBytes(counts, timeBytes);
    if (!ReadTzifHeader(fd, second, counts, version)) return false;
    block = second + kTzifHeaderBytes;
    timeBytes = 8;
  }
  if (counts.types == 0 || counts.types > kTzifMostTypes) return false;
  return EveryTypeIsUniversal(
      fd, block + std::uint64_t{counts.transitions} * (timeBytes + 1),
      counts.types);
}

// Whether the C library's UTC is right although it may stand for a system
// zone file it could not load: there is no such file at all (nothing to
// load), or the file is readable and itself says UTC. Anything else (a file
// or link the process cannot open or read, one that is no valid zone, one in
// another zone, a shortage of memory or descriptors on the way) means the
// zone the system is set to is unknown.
[[nodiscard]] bool UtcIsTheSystemZone() noexcept {
  struct stat entry {};
  if (lstat(kSystemZonePath, &entry) != 0) {
    return errno == ENOENT || errno == ENOTDIR;
  }
  const int fd = RetryOnSignal([] {
    return open(kSystemZonePath, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  });
  if (fd < 0) return false;
  const bool universal = IsUniversalZone(fd);
  // Only read from: a failed close loses nothing.
  static_cast<void>(close(fd));
  return universal;
}

}  // namespace

bool ReadSystemLocalTime(LocalCalendarTime& now) noexcept {
  tzset();
  if (!NamedZoneLoaded()) return false;
  timespec wallClock{};
  if (clock_gettime(CLOCK_REALTIME, &wallClock) != 0) return false;
  const time_t seconds = wallClock.tv_sec;
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr || !YearFitsRecord(local)) {
    return false;
  }
  if (UsesSystemZone() && LooksLikeUtcFallback(local) &&
      !UtcIsTheSystemZone()) {
    return false;
  }

  now.year = Field(static_cast<long>(local.tm_year) + kTmYearBase);
  now.month = Field(local.tm_mon + kTmMonthBase);
  now.dayOfWeek = Field(local.tm_wday);
  now.day = Field(local.tm_mday);
  now.hour = Field(local.tm_hour);
  now.minute = Field(local.tm_min);
  now.second = Field(local.tm_sec);
  now.milliseconds = Field(wallClock.tv_nsec / kNanosecondsPerMillisecond);
  return true;
}
