// Clockstamp's own operating-system layer: the only way the program reaches the
// OS. One interface in the program's terms; one backend per OS, posix/ and
// windows/, with the same file names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The local time as the OS reports it, fields in this order, all 16-bit.
struct LocalCalendarTime {
  std::uint16_t year;
  std::uint16_t month;
  std::uint16_t dayOfWeek;  // 0 = Sunday
  std::uint16_t day;
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
  std::uint16_t milliseconds;
};

// Whether the old bytes of the held file can be read back. A file that lets
// its owner write but not read is still stamped, without them.
enum class StampAccess { kReadWrite, kWriteOnly };

// Whether a POSIX write lease keeps every other open out while the file is
// held (see posix/stamp_file.cpp); never on Windows, whose sharing mode does
// that job.
enum class StampLease { kNone, kHeld };

// The handle of a StampFile that holds nothing: -1 as a descriptor, and
// INVALID_HANDLE_VALUE as a Windows HANDLE.
inline constexpr std::intptr_t kNoStampHandle = -1;

// The stamp file while held open: an owner that lets go of the file (and of
// everything that held it exclusive) when it ends. Opaque to the program:
// each backend keeps here what it must undo when the file is closed. It can be
// neither copied nor moved, so exactly one owner ever closes the file.
class StampFile {
 public:
  StampFile() noexcept = default;
  StampFile(const StampFile&) = delete;
  StampFile& operator=(const StampFile&) = delete;
  ~StampFile();

  // POSIX: the descriptor; Windows: the HANDLE.
  std::intptr_t handle = kNoStampHandle;
  StampAccess access = StampAccess::kReadWrite;
  StampLease lease = StampLease::kNone;
};

// Opens `name`, relative to the working directory, for writing that no other
// writer can share, creating it empty when missing; for writing alone when
// reading it is refused. Never truncates: an existing file keeps its contents
// until ReplaceStampContents. True when the file is held; on false nothing is
// held and an existing file is left as it was (someone else has it, or the name
// is not a plain file of its own).
[[nodiscard]] bool OpenStampFile(const char* name, StampFile& file) noexcept;

// The most bytes a stamp may have. A stamp is at most five UTF-16 digits (10
// bytes, the widest 16-bit minute); the room left over costs nothing.
inline constexpr std::size_t kMaxStampBytes = 16;

// Replaces the whole contents of the held file with `bytes` (a stamp:
// kMaxStampBytes at most). A stamp at least as long as the old contents is
// written over them with no cut; before a shorter one the file is emptied
// (old contents longer than any stamp: cut after the write). On failure false
// is returned, and the file holds its old contents, the new bytes, or (when
// neither can be had whole) nothing; never a mix of the two. A readable file
// gets its old bytes back; a write-only one, whose old bytes cannot be read,
// is emptied when a write into it got part of the way.
[[nodiscard]] bool ReplaceStampContents(
    StampFile& file, std::span<const std::uint8_t> bytes) noexcept;

// Lets go of the file and everything that held it exclusive now, before its
// owner ends. Safe on a file never opened or closed already.
void CloseStampFile(StampFile& file) noexcept;

// Fills `now` with the local time. False when the OS cannot tell it, including
// when the time zone asked for could not be loaded and the C library says so;
// `now` may then hold anything.
[[nodiscard]] bool ReadLocalTime(LocalCalendarTime& now) noexcept;

// Test override of ReadLocalTime: while set, ReadLocalTime asks `source`
// instead of the OS. nullptr restores the OS clock. The shipped program never
// sets it.
using LocalTimeSource = bool (*)(LocalCalendarTime& now);
void SetLocalTimeSourceForTesting(LocalTimeSource source) noexcept;

// What the open handle says the stamp file is. Only a regular file with one
// name is written.
enum class StampFileKind { kRegular, kDirectory, kLinkOrReparsePoint, kOther };
struct StampFileIdentity {
  StampFileKind kind = StampFileKind::kOther;
  std::uint64_t links = 0;
};

// Test override of what OpenStampFile reads from the open handle: while set,
// `filter` may change the identity before the file is judged by it, so tests
// can show that the refusal rests on the handle's own attributes (a reparse
// point or a second name cannot always be planted where the tests run).
// nullptr turns it off. The shipped program never sets it.
using StampFileIdentityFilter = void (*)(StampFileIdentity& identity);
void SetStampFileIdentityFilterForTesting(
    StampFileIdentityFilter filter) noexcept;
