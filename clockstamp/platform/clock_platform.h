// Clockstamp's own operating-system layer: the only way the program reaches the
// OS. One interface in the program's terms; one backend per OS (posix/ now,
// windows/ beside it later).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace clockstamp::platform {

// The local time as the OS reports it, fields in this order, all 16-bit.
struct CalendarTime {
  std::uint16_t wYear;
  std::uint16_t wMonth;
  std::uint16_t wDayOfWeek;  // 0 = Sunday
  std::uint16_t wDay;
  std::uint16_t wHour;
  std::uint16_t wMinute;
  std::uint16_t wSecond;
  std::uint16_t wMilliseconds;
};

enum class OpenOutcome {
  // The file is held for exclusive writing; its contents are still untouched.
  kOk,
  // Someone else has the file, or the name is not a plain file we may write.
  kBackedOff,
};

// The stamp file while held open. Opaque to the program: each backend keeps
// here what it must undo when the file is closed.
struct StampFile {
  // POSIX: the descriptor; Windows: the HANDLE.
  std::intptr_t handle = -1;
  // POSIX: a write lease is held (see posix/stamp_file.cpp).
  bool leased = false;
};

// Opens `name`, relative to the working directory, for writing that no other
// writer can share, creating it empty when missing. Never truncates: an
// existing file keeps its contents until ReplaceStampContents. On backedOff
// nothing is held and an existing file is left as it was.
[[nodiscard]] OpenOutcome OpenStampFile(const char* name,
                                        StampFile& file) noexcept;

// The most bytes a stamp may have: it is at most five UTF-16 digits, 10 bytes.
inline constexpr std::size_t kMaxStampBytes = 16;

// Replaces the whole contents of the held file with `bytes` (a stamp:
// kMaxStampBytes at most). The new bytes are written first and the file is cut
// to their length after, so on failure the old contents can be put back: the
// file is left as it was, never empty or holding part of the bytes, and false
// is returned.
[[nodiscard]] bool ReplaceStampContents(
    StampFile& file, std::span<const std::uint8_t> bytes) noexcept;

// Lets go of the file and everything that held it exclusive. Safe on a file
// never opened.
void CloseStampFile(StampFile& file) noexcept;

// Fills `now` with the local time. False when the OS cannot tell it; `now` may
// then hold anything.
[[nodiscard]] bool ReadLocalTime(CalendarTime& now) noexcept;

// Test override of ReadLocalTime: while set, ReadLocalTime asks `source`
// instead of the OS. nullptr restores the OS clock. The shipped program never
// sets it.
using LocalTimeSource = bool (*)(CalendarTime& now);
void SetLocalTimeSourceForTesting(LocalTimeSource source) noexcept;

}  // namespace clockstamp::platform
