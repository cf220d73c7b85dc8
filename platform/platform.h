// The operating-system layer of Digitforge: every file, directory, clock and
// memory request of the program goes through the calls declared here.
//
// The calls are dispatched through one process-wide table of function pointers.
// The backend chosen at build time (posix/ or windows/) provides the
// table that is installed from the start; tests install a decorating table that
// forwards to the backend and can make any call fail. Callers never see which
// backend runs, and no OS header is included outside platform/.
//
// Error reporting follows the native convention: a failed call returns a
// failure value and leaves the platform's last-error code (errno on POSIX) for
// PlatLastError() to read, unchanged, because log records carry it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/owned_block.h"

// One UTF-16 code unit; names cross the layer as null-terminated UTF-16.
using PlatChar = char16_t;

// An open file. The value is the backend's own handle (a descriptor on POSIX).
using PlatFile = std::intptr_t;
inline constexpr PlatFile kInvalidFile = -1;

// How a file is created or opened.
enum class PlatCreate : std::uint8_t {
  kNew,         // create; fail with a "name exists" code when the name is taken
  kAlways,      // create, or empty an existing file
  kExisting,    // open a file that exists
  kOpenAlways,  // open the file, or create it when missing; never emptied
};

// Who else may open the file while we hold it. POSIX has no mandatory sharing
// modes: the POSIX backend ignores the intent, and others may open the file
// as they like.
enum class PlatShare : std::uint8_t {
  kRead,       // others may read, not write
  kReadWrite,  // others may read and write
};

// The local calendar time, fields as the program uses them.
struct PlatLocalTime {
  std::uint16_t year;
  std::uint16_t month;      // 1..12
  std::uint16_t dayOfWeek;  // 0 = Sunday .. 6 = Saturday
  std::uint16_t day;        // 1..31
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
  std::uint16_t milliseconds;
};

// The table a backend (or a test decorator) provides.
struct PlatformCalls {
  // Files. Names are relative to the current directory unless absolute.
  // A new or emptied file is created without following a symbolic link at the
  // final component of its name.
  PlatFile (*openFile)(const PlatChar* name, PlatCreate how, PlatShare share);
  // Positioned transfers. They move all n bytes or stop early only at the end
  // of the file (read) or on an error; *moved tells how many bytes moved. The
  // result is false when the call failed; a short transfer without an error
  // returns true with *moved < n, and a read that ended so leaves the
  // system's end-of-file code as the last-error code (EIO on POSIX,
  // ERROR_HANDLE_EOF on Windows).
  bool (*readAt)(PlatFile file, std::uint64_t offset, void* buffer,
                 std::uint32_t n, std::uint32_t* moved);
  bool (*writeAt)(PlatFile file, std::uint64_t offset, const void* buffer,
                  std::uint32_t n, std::uint32_t* moved);
  // Write at the file's current position and advance it.
  bool (*write)(PlatFile file, const void* buffer, std::uint32_t n,
                std::uint32_t* moved);
  bool (*seekToEnd)(PlatFile file);
  bool (*fileSize)(PlatFile file, std::uint64_t* size);
  bool (*flush)(PlatFile file);
  // Sets the file's length to size bytes; the file position stays.
  bool (*setFileSize)(PlatFile file, std::uint64_t size);
  // Takes this process's exclusive hold of the open file without waiting;
  // false (with the platform's code) when another open file holds it, or
  // when the file system cannot give a hold at all (isHeldElsewhere tells
  // the two apart). The hold keeps other holders out, not readers, and ends
  // when the file is closed.
  bool (*holdExclusive)(PlatFile file);
  // True when the open file is a regular file reached by exactly one name,
  // so emptying it cannot touch a file that someone else linked there.
  bool (*isSoleRegularFile)(PlatFile file);
  void (*close)(PlatFile file);
  bool (*deleteFile)(const PlatChar* name);
  // Makes the destination's content exactly the source's bytes and length.
  // Works through the two open handles, so both files may stay held open.
  bool (*copyFileData)(PlatFile source, PlatFile destination);

  // Directories and the program's own place.
  bool (*createDirectory)(const PlatChar* name);
  // Fills a caller buffer of `capacity` units with a null-terminated path
  // and fails (with nothing promised about the buffer) when it does not fit.
  bool (*getProgramPath)(PlatChar* buffer, std::uint32_t capacity);
  // True when the name exists and is a directory.
  bool (*isDirectory)(const PlatChar* name);

  // Clock. The local time fails (with the platform's code, nothing of *out
  // promised) when the system cannot tell it.
  bool (*localTime)(PlatLocalTime* out);
  std::int64_t (*calendarSeconds)();

  // Local memory: large fixed buffers (the pool arena, transform buffers).
  void* (*localAlloc)(std::size_t bytes, bool zeroed);
  void (*localFree)(void* block);
  // Heap memory for texts.
  void* (*heapAlloc)(std::size_t bytes);
  void (*heapFree)(void* block);

  // The last-error code of the calling thread.
  std::uint32_t (*lastError)();
  void (*setLastError)(std::uint32_t code);
  // True when code means "the name exists" after a failed PlatCreate::kNew.
  bool (*isNameExists)(std::uint32_t code);
  // True when code means "another open file holds it" after a failed
  // holdExclusive; any other code means the file system gives no hold.
  bool (*isHeldElsewhere)(std::uint32_t code);
};

// The backend's own table, whatever is installed.
[[nodiscard]] const PlatformCalls& PlatformNative();
// The table in use.
[[nodiscard]] const PlatformCalls& PlatformCurrent();
// Installs a table (for tests) and returns the previous one; null restores the
// backend's table.
const PlatformCalls* PlatformInstall(const PlatformCalls* calls);

// Thin wrappers over the table in use, so call sites read like plain calls.
// Every result must be looked at: a failed call says so only through it.
[[nodiscard]] PlatFile PlatOpenFile(const PlatChar* name, PlatCreate how,
                                    PlatShare share);
[[nodiscard]] bool PlatReadAt(PlatFile file, std::uint64_t offset, void* buffer,
                              std::uint32_t n, std::uint32_t* moved);
[[nodiscard]] bool PlatWriteAt(PlatFile file, std::uint64_t offset,
                               const void* buffer, std::uint32_t n,
                               std::uint32_t* moved);
[[nodiscard]] bool PlatWrite(PlatFile file, const void* buffer, std::uint32_t n,
                             std::uint32_t* moved);
[[nodiscard]] bool PlatSeekToEnd(PlatFile file);
[[nodiscard]] bool PlatFileSize(PlatFile file, std::uint64_t* size);
[[nodiscard]] bool PlatFlush(PlatFile file);
[[nodiscard]] bool PlatSetFileSize(PlatFile file, std::uint64_t size);
[[nodiscard]] bool PlatHoldExclusive(PlatFile file);
[[nodiscard]] bool PlatIsSoleRegularFile(PlatFile file);
void PlatClose(PlatFile file);
[[nodiscard]] bool PlatDeleteFile(const PlatChar* name);
[[nodiscard]] bool PlatCopyFileData(PlatFile source, PlatFile destination);
[[nodiscard]] bool PlatCreateDirectory(const PlatChar* name);
[[nodiscard]] bool PlatGetProgramPath(PlatChar* buffer, std::uint32_t capacity);
[[nodiscard]] bool PlatIsDirectory(const PlatChar* name);
[[nodiscard]] bool PlatGetLocalTime(PlatLocalTime* out);
[[nodiscard]] std::int64_t PlatCalendarSeconds();
[[nodiscard]] void* PlatLocalAlloc(std::size_t bytes, bool zeroed);
void PlatLocalFree(void* block);
[[nodiscard]] void* PlatHeapAlloc(std::size_t bytes);
void PlatHeapFree(void* block);
[[nodiscard]] std::uint32_t PlatLastError();
void PlatSetLastError(std::uint32_t code);
[[nodiscard]] bool PlatIsNameExists(std::uint32_t code);
[[nodiscard]] bool PlatIsHeldElsewhere(std::uint32_t code);

// The folder separator of the backend's paths.
[[nodiscard]] PlatChar PlatPathSeparator();

// A block from PlatLocalAlloc that gives itself back when it ends. Empty when
// the request failed; a move hands the block on and leaves the source empty.
class LocalBlock : public OwnedBlock<void, PlatLocalFree> {
 public:
  constexpr LocalBlock() noexcept = default;
  LocalBlock(std::size_t bytes, bool zeroed) noexcept
      : OwnedBlock(PlatLocalAlloc(bytes, zeroed)) {}

  template <typename T>
  [[nodiscard]] T* As() const noexcept {
    return static_cast<T*>(Get());
  }
  // The block as T from its first address that is a multiple of
  // `alignment` (a power of two); null when empty. A block that must hold
  // `bytes` from there is requested with alignment - 1 bytes more.
  template <typename T>
  [[nodiscard]] T* AlignedAs(std::size_t alignment) const noexcept {
    if (Empty()) return nullptr;
    const std::size_t skip =
        (alignment - reinterpret_cast<std::uintptr_t>(Get()) % alignment) %
        alignment;
    return static_cast<T*>(
        static_cast<void*>(static_cast<char*>(Get()) + skip));
  }
};
