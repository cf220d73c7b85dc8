// Every system call of Clockstamp's OS layer, as one table of named entries.
// Each backend fills the table with its own calls, and the layer reaches the
// system only through the table installed, so a test can put a decorator in
// its place that forwards to the backend and fails any one call by name. The
// shipped program never installs one.
//
// A failed entry returns its failure value and leaves the system's last-error
// code (errno on POSIX, GetLastError() on Windows) as the call left it;
// lastError and setLastError read and set that code. Entries are single calls
// as the system makes them: no entry repeats an interrupted call or resumes a
// short transfer; the layer does that above the table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clockstamp/platform/clock_platform.h"

// What the system said of the local time. On POSIX also what the C library
// made of the zone it loaded for it, which is how the layer tells a zone that
// could not be loaded from one that was (see posix/system_local_time.cpp);
// Windows fills the calendar alone.
struct SystemClockReading {
  LocalCalendarTime calendar{};
  // The year fits the calendar's 16-bit field.
  bool yearFits = false;
  // The local time's offset east of UTC in seconds, and its zone's
  // abbreviation (null when the C library gave none).
  long utcOffset = 0;
  const char* zoneName = nullptr;
  // The zone the environment asked for, as the C library set it up: its
  // standard offset west of UTC, whether it has daylight time, and the names
  // of its standard and daylight times (each may be null).
  long standardOffsetWest = 0;
  bool hasDaylightTime = false;
  const char* standardName = nullptr;
  const char* daylightName = nullptr;
};

// What a zone file's name leads to, symbolic links followed.
enum class ZoneFileKind {
  kNone,     // no such name: nothing to load
  kRegular,  // a regular file
  kOther,    // anything else: a FIFO, a device, a folder, a link to nothing
  kUnknown,  // the system could not tell
};

struct StampSystemCalls {
  // The stamp file. openFile never truncates and never follows a link at the
  // name; it creates a missing file. kNoStampHandle on failure.
  std::intptr_t (*openFile)(const char* name, StampAccess access);
  bool (*describeFile)(std::intptr_t file, StampFileIdentity* identity);
  // The exclusive hold against other Clockstamps, taken without waiting
  // (POSIX: flock; Windows: the open's sharing mode holds the file already,
  // so it always succeeds).
  bool (*lockFile)(std::intptr_t file);
  // The write lease (POSIX; on Windows it always fails, nothing is leased).
  bool (*takeLease)(std::intptr_t file);
  void (*releaseLease)(std::intptr_t file);
  // One positioned transfer; *moved tells how many bytes moved (0 when it
  // failed). A read that succeeds and moves nothing has met the end.
  bool (*readAt)(std::intptr_t file, std::uint64_t offset, void* buffer,
                 std::size_t n, std::size_t* moved);
  bool (*writeAt)(std::intptr_t file, std::uint64_t offset, const void* buffer,
                  std::size_t n, std::size_t* moved);
  bool (*fileSize)(std::intptr_t file, std::uint64_t* size);
  // Cuts or extends the file to `size` bytes.
  bool (*setFileSize)(std::intptr_t file, std::uint64_t size);
  void (*close)(std::intptr_t file);

  // The local time (see SystemClockReading). On POSIX this is the call that
  // has the C library load the zone.
  bool (*readClock)(SystemClockReading* reading);

  // The system's zone file (POSIX; on Windows there is none: kNone, and the
  // open fails). The file is opened for reading alone, without waiting.
  ZoneFileKind (*zoneFileKind)(const char* path);
  std::intptr_t (*openZoneFile)(const char* path);

  // Waits, for a retry of a call that met a passing hold (Windows).
  void (*pause)(std::uint32_t milliseconds);

  std::uint32_t (*lastError)();
  void (*setLastError)(std::uint32_t code);
};

// The backend's own table, whatever is installed.
[[nodiscard]] const StampSystemCalls& NativeStampSystemCalls() noexcept;
// The table in use.
[[nodiscard]] const StampSystemCalls& StampSystem() noexcept;
// Test override: installs `calls` in place of the backend's table (nullptr
// restores it) and returns the table that was in use.
const StampSystemCalls* InstallStampSystemCallsForTesting(
    const StampSystemCalls* calls) noexcept;
