// Dispatch of the platform calls through the installed table, and the
// backend's table itself: the file logic every system shares is written here
// once, on the per-system primitives of system_calls.h.
#include "platform/platform.h"

#include "platform/system_calls.h"

namespace {

// Repeats a single transfer until n bytes moved, it moves nothing (the end of
// the file), or it fails; *moved tells what moved before the end or failure.
template <typename Step>
bool TransferAll(std::uint32_t n, std::uint32_t* moved, Step step) {
  std::uint32_t done = 0;
  while (done < n) {
    std::uint32_t now = 0;
    if (!step(done, &now)) {
      *moved = done;
      return false;
    }
    if (now == 0) break;
    done += now;
  }
  *moved = done;
  return true;
}

// A read that meets the end of the file before n bytes is no failure of the
// call, but the caller that needed them reports the last-error code: it is
// set to the system's end-of-file code then, instead of whatever an earlier
// call left behind.
bool NativeReadAt(PlatFile file, std::uint64_t offset, void* buffer,
                  std::uint32_t n, std::uint32_t* moved) {
  auto* bytes = static_cast<char*>(buffer);
  const bool read =
      TransferAll(n, moved, [&](std::uint32_t done, std::uint32_t* now) {
        return platsys::ReadOnceAt(file, offset + done, bytes + done, n - done,
                                   now);
      });
  if (read && *moved < n) platsys::SetLastError(platsys::kCodes.endOfFile);
  return read;
}

bool NativeWriteAt(PlatFile file, std::uint64_t offset, const void* buffer,
                   std::uint32_t n, std::uint32_t* moved) {
  const auto* bytes = static_cast<const char*>(buffer);
  return TransferAll(n, moved, [&](std::uint32_t done, std::uint32_t* now) {
    return platsys::WriteOnceAt(file, offset + done, bytes + done, n - done,
                                now);
  });
}

bool NativeWrite(PlatFile file, const void* buffer, std::uint32_t n,
                 std::uint32_t* moved) {
  const auto* bytes = static_cast<const char*>(buffer);
  return TransferAll(n, moved, [&](std::uint32_t done, std::uint32_t* now) {
    return platsys::WriteOnce(file, bytes + done, n - done, now);
  });
}

// Judged by the open file, never by its name, so nothing can be swapped in
// between the check and the use. A refusal carries a code of its own, like
// any failed call.
bool NativeIsSoleRegularFile(PlatFile file) {
  platsys::OpenFileFacts facts{};
  if (!platsys::DescribeOpenFile(file, &facts)) return false;
  if (!facts.plainFile) {
    platsys::SetLastError(platsys::kCodes.notPlainFile);
    return false;
  }
  if (facts.names != 1) {
    platsys::SetLastError(platsys::kCodes.secondName);
    return false;
  }
  return true;
}

// Closes a file the open refused, keeping the refusal's code as the call's.
PlatFile Refuse(PlatFile file) {
  const std::uint32_t code = platsys::LastError();
  platsys::Close(file);
  platsys::SetLastError(code);
  return kInvalidFile;
}

// A file to be emptied is opened without emptying it, and emptied only once
// its open handle shows a plain file reached by this name alone: a second
// hard link could be someone else's file. The check and the cut are made
// through the table in use, like every call of the program, so a test's
// decorator sees them and can fail them; the open itself is the call the
// decorator has already seen.
PlatFile NativeOpenFile(const PlatChar* name, PlatCreate how, PlatShare share) {
  if (how != PlatCreate::kAlways) return platsys::OpenFile(name, how, share);
  const PlatFile file = platsys::OpenFile(name, PlatCreate::kOpenAlways, share);
  if (file == kInvalidFile) return kInvalidFile;
  if (!PlatIsSoleRegularFile(file) || !PlatSetFileSize(file, 0)) {
    return Refuse(file);
  }
  return file;
}

// Reads and writes through the table in use, so a test's decorator can fail
// any one of them. A copy that fails part-way has changed the destination:
// its bytes before the failure are the source's, those after it are its own
// earlier ones, and it keeps its old length unless the copy got further.
bool NativeCopyFileData(PlatFile source, PlatFile destination) {
  if (source == kInvalidFile || destination == kInvalidFile) {
    platsys::SetLastError(platsys::kCodes.badFile);
    return false;
  }
  std::uint64_t size;
  if (!PlatFileSize(source, &size)) return false;
  char chunk[16384];
  for (std::uint64_t at = 0; at < size;) {
    const auto want = static_cast<std::uint32_t>(
        size - at < sizeof chunk ? size - at : sizeof chunk);
    std::uint32_t got;
    if (!PlatReadAt(source, at, chunk, want, &got)) return false;
    if (got == 0) break;  // the source shrank while we copied
    std::uint32_t put;
    if (!PlatWriteAt(destination, at, chunk, got, &put)) return false;
    if (put != got) {
      platsys::SetLastError(platsys::kCodes.shortCopy);
      return false;
    }
    at += got;
  }
  return PlatSetFileSize(destination, size);
}

constexpr PlatformCalls kNativeCalls = {
    .openFile = NativeOpenFile,
    .readAt = NativeReadAt,
    .writeAt = NativeWriteAt,
    .write = NativeWrite,
    .seekToEnd = platsys::SeekToEnd,
    .fileSize = platsys::FileSize,
    .flush = platsys::Flush,
    .setFileSize = platsys::SetFileSize,
    .holdExclusive = platsys::HoldExclusive,
    .isSoleRegularFile = NativeIsSoleRegularFile,
    .close = platsys::Close,
    .deleteFile = platsys::RemoveFile,
    .copyFileData = NativeCopyFileData,
    .createDirectory = platsys::MakeDirectory,
    .getProgramPath = platsys::GetProgramPath,
    .isDirectory = platsys::IsDirectory,
    .localTime = platsys::LocalTime,
    .calendarSeconds = platsys::CalendarSeconds,
    .localAlloc = platsys::LocalAlloc,
    .localFree = platsys::LocalFree,
    .heapAlloc = platsys::HeapAlloc,
    .heapFree = platsys::HeapFree,
    .lastError = platsys::LastError,
    .setLastError = platsys::SetLastError,
    .isNameExists = platsys::IsNameExists,
    .isHeldElsewhere = platsys::IsHeldElsewhere,
};

// The table a test installed; null (the backend's own table) until one does.
// A constant-initialised pointer, so it is valid during static start-up.
constinit const PlatformCalls* gInstalled = nullptr;

const PlatformCalls& Calls() {
  return gInstalled ? *gInstalled : PlatformNative();
}
}  // namespace

const PlatformCalls& PlatformNative() { return kNativeCalls; }

const PlatformCalls& PlatformCurrent() { return Calls(); }

const PlatformCalls* PlatformInstall(const PlatformCalls* calls) {
  const PlatformCalls* previous = &Calls();
  gInstalled = calls;
  return previous;
}

PlatFile PlatOpenFile(const PlatChar* name, PlatCreate how, PlatShare share) {
  return Calls().openFile(name, how, share);
}
bool PlatReadAt(PlatFile file, std::uint64_t offset, void* buffer,
                std::uint32_t n, std::uint32_t* moved) {
  return Calls().readAt(file, offset, buffer, n, moved);
}
bool PlatWriteAt(PlatFile file, std::uint64_t offset, const void* buffer,
                 std::uint32_t n, std::uint32_t* moved) {
  return Calls().writeAt(file, offset, buffer, n, moved);
}
bool PlatWrite(PlatFile file, const void* buffer, std::uint32_t n,
               std::uint32_t* moved) {
  return Calls().write(file, buffer, n, moved);
}
bool PlatSeekToEnd(PlatFile file) { return Calls().seekToEnd(file); }
bool PlatFileSize(PlatFile file, std::uint64_t* size) {
  return Calls().fileSize(file, size);
}
bool PlatFlush(PlatFile file) { return Calls().flush(file); }
bool PlatSetFileSize(PlatFile file, std::uint64_t size) {
  return Calls().setFileSize(file, size);
}
bool PlatHoldExclusive(PlatFile file) { return Calls().holdExclusive(file); }
bool PlatIsSoleRegularFile(PlatFile file) {
  return Calls().isSoleRegularFile(file);
}
void PlatClose(PlatFile file) { Calls().close(file); }
bool PlatDeleteFile(const PlatChar* name) { return Calls().deleteFile(name); }
bool PlatCopyFileData(PlatFile source, PlatFile destination) {
  return Calls().copyFileData(source, destination);
}
bool PlatCreateDirectory(const PlatChar* name) {
  return Calls().createDirectory(name);
}
bool PlatGetProgramPath(PlatChar* buffer, std::uint32_t capacity) {
  return Calls().getProgramPath(buffer, capacity);
}
bool PlatIsDirectory(const PlatChar* name) { return Calls().isDirectory(name); }
bool PlatGetLocalTime(PlatLocalTime* out) { return Calls().localTime(out); }
std::int64_t PlatCalendarSeconds() { return Calls().calendarSeconds(); }
void* PlatLocalAlloc(std::size_t bytes, bool zeroed) {
  return Calls().localAlloc(bytes, zeroed);
}
void PlatLocalFree(void* block) { Calls().localFree(block); }
void* PlatHeapAlloc(std::size_t bytes) { return Calls().heapAlloc(bytes); }
void PlatHeapFree(void* block) { Calls().heapFree(block); }
std::uint32_t PlatLastError() { return Calls().lastError(); }
void PlatSetLastError(std::uint32_t code) { Calls().setLastError(code); }
bool PlatIsNameExists(std::uint32_t code) { return Calls().isNameExists(code); }
bool PlatIsHeldElsewhere(std::uint32_t code) {
  return Calls().isHeldElsewhere(code);
}
