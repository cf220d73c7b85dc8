// The Windows backend of the platform layer. Only Windows code belongs here.
//
// Every call is the wide (W) form; names cross the layer as UTF-16 and reach
// the system unchanged. GetLastError() is the last-error code and is handed
// back unchanged. Positioned transfers loop over short reads and writes, so a
// call moves everything unless the file ends (read) or the system reports an
// error.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/platform.h"

static_assert(sizeof(wchar_t) == sizeof(PlatChar),
              "names pass to the wide calls as they are");

namespace {

HANDLE Handle(PlatFile file) { return reinterpret_cast<HANDLE>(file); }

const wchar_t* Wide(const PlatChar* name) {
  return reinterpret_cast<const wchar_t*>(name);
}

// An OVERLAPPED record that only carries a file offset: on a handle opened
// for synchronous access it makes ReadFile and WriteFile positioned.
OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

bool IsSoleRegularHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info)) {
    return false;
  }
  const DWORD notPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  return (info.dwFileAttributes & notPlain) == 0 && info.nNumberOfLinks == 1;
}

bool IsReparsePoint(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Closes a handle the open refused, keeping `code` as the call's error.
PlatFile Refuse(HANDLE handle, DWORD code) {
  CloseHandle(handle);
  SetLastError(code);
  return kInvalidFile;
}

bool SetSize(HANDLE handle, std::uint64_t size) {
  LARGE_INTEGER here{};
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(handle, zero, &here, FILE_CURRENT)) return false;
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  const bool cut = SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) &&
                   SetEndOfFile(handle);
  const DWORD code = GetLastError();
  SetFilePointerEx(handle, here, nullptr, FILE_BEGIN);
  SetLastError(code);
  return cut;
}

PlatFile WindowsOpenFile(const PlatChar* name, PlatCreate how,
                         PlatShare share) {
  const DWORD access = GENERIC_READ | GENERIC_WRITE;
  const DWORD sharing = share == PlatShare::kReadWrite
                            ? FILE_SHARE_READ | FILE_SHARE_WRITE
                            : FILE_SHARE_READ;
  // A file we may create or empty is opened as itself, never through a
  // reparse point (a symbolic link or junction) planted under its name.
  const DWORD own = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  DWORD disposition = OPEN_EXISTING;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  switch (how) {
    case PlatCreate::kNew:
      disposition = CREATE_NEW;  // a taken name, link or not, is a clash
      break;
    case PlatCreate::kAlways:
    case PlatCreate::kOpenAlways:
      disposition = OPEN_ALWAYS;
      flags = own;
      break;
    case PlatCreate::kExisting:
      break;
  }
  const HANDLE handle = CreateFileW(Wide(name), access, sharing, nullptr,
                                    disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return kInvalidFile;
  if (how == PlatCreate::kOpenAlways && IsReparsePoint(handle)) {
    return Refuse(handle, ERROR_ACCESS_DENIED);
  }
  if (how == PlatCreate::kAlways) {
    // Emptied only once it is known to be a plain file reached by this name
    // alone: a second hard link could be someone else's file.
    if (!IsSoleRegularHandle(handle)) {
      return Refuse(handle, ERROR_ACCESS_DENIED);
    }
    if (!SetSize(handle, 0)) return Refuse(handle, GetLastError());
  }
  return reinterpret_cast<PlatFile>(handle);
}

// Repeats a transfer step until n bytes moved, the step moves nothing (the
// end of the file), or it fails.
template <typename Step>
bool TransferAll(std::uint32_t n, std::uint32_t* moved, Step step) {
  std::uint32_t done = 0;
  while (done < n) {
    DWORD now = 0;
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

bool WindowsReadAt(PlatFile file, std::uint64_t offset, void* buffer,
                   std::uint32_t n, std::uint32_t* moved) {
  auto* bytes = static_cast<char*>(buffer);
  return TransferAll(n, moved, [&](std::uint32_t done, DWORD* now) {
    OVERLAPPED at = At(offset + done);
    if (ReadFile(Handle(file), bytes + done, n - done, now, &at)) return true;
    // A positioned read that starts at or past the end of a synchronous file
    // reports the end as an error; it is the end all the same.
    *now = 0;
    return GetLastError() == ERROR_HANDLE_EOF;
  });
}

bool WindowsWriteAt(PlatFile file, std::uint64_t offset, const void* buffer,
                    std::uint32_t n, std::uint32_t* moved) {
  const auto* bytes = static_cast<const char*>(buffer);
  return TransferAll(n, moved, [&](std::uint32_t done, DWORD* now) {
    OVERLAPPED at = At(offset + done);
    return WriteFile(Handle(file), bytes + done, n - done, now, &at) != FALSE;
  });
}

bool WindowsWrite(PlatFile file, const void* buffer, std::uint32_t n,
                  std::uint32_t* moved) {
  const auto* bytes = static_cast<const char*>(buffer);
  return TransferAll(n, moved, [&](std::uint32_t done, DWORD* now) {
    return WriteFile(Handle(file), bytes + done, n - done, now, nullptr) !=
           FALSE;
  });
}

bool WindowsSeekToEnd(PlatFile file) {
  LARGE_INTEGER zero{};
  return SetFilePointerEx(Handle(file), zero, nullptr, FILE_END) != FALSE;
}

bool WindowsFileSize(PlatFile file, std::uint64_t* size) {
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(Handle(file), &bytes)) return false;
  *size = static_cast<std::uint64_t>(bytes.QuadPart);
  return true;
}

bool WindowsFlush(PlatFile file) {
  return FlushFileBuffers(Handle(file)) != FALSE;
}

bool WindowsSetFileSize(PlatFile file, std::uint64_t size) {
  return SetSize(Handle(file), size);
}

// One byte far beyond any content is the lock every one of our processes
// takes before it writes; a byte that holds no data keeps nobody from
// reading.
constexpr std::uint64_t kHoldOffset = std::uint64_t{1} << 62;

bool WindowsHoldExclusive(PlatFile file) {
  OVERLAPPED at = At(kHoldOffset);
  return LockFileEx(Handle(file),
                    LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                    0, &at) != FALSE;
}

bool WindowsIsSoleRegularFile(PlatFile file) {
  return IsSoleRegularHandle(Handle(file));
}

void WindowsClose(PlatFile file) { CloseHandle(Handle(file)); }

bool WindowsDeleteFile(const PlatChar* name) {
  return DeleteFileW(Wide(name)) != FALSE;
}

bool WindowsCopyFileData(PlatFile source, PlatFile destination) {
  if (source == kInvalidFile || destination == kInvalidFile) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::uint64_t size;
  if (!WindowsFileSize(source, &size)) return false;
  char chunk[16384];
  for (std::uint64_t at = 0; at < size;) {
    const auto want = static_cast<std::uint32_t>(
        size - at < sizeof chunk ? size - at : sizeof chunk);
    std::uint32_t got;
    if (!WindowsReadAt(source, at, chunk, want, &got)) return false;
    if (got == 0) break;  // the source shrank while we copied
    std::uint32_t put;
    if (!WindowsWriteAt(destination, at, chunk, got, &put)) return false;
    if (put != got) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    at += got;
  }
  return SetSize(Handle(destination), size);
}

bool WindowsCreateDirectory(const PlatChar* name) {
  return CreateDirectoryW(Wide(name), nullptr) != FALSE;
}

// A path that fills the whole buffer has been cut, and need not be
// terminated, so a result equal to the capacity is a failure.
bool WindowsGetProgramPath(PlatChar* buffer, std::uint32_t capacity) {
  const DWORD length =
      GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(buffer), capacity);
  if (length == 0) return false;
  if (length >= capacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  return true;
}

bool WindowsIsDirectory(const PlatChar* name) {
  const DWORD attributes = GetFileAttributesW(Wide(name));
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void WindowsLocalTime(PlatLocalTime* out) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  out->year = now.wYear;
  out->month = now.wMonth;
  out->dayOfWeek = now.wDayOfWeek;
  out->day = now.wDay;
  out->hour = now.wHour;
  out->minute = now.wMinute;
  out->second = now.wSecond;
  out->milliseconds = now.wMilliseconds;
}

// FILETIME counts 100-nanosecond ticks from 1601-01-01; calendar seconds
// count from 1970-01-01.
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;

std::int64_t WindowsCalendarSeconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const std::uint64_t ticks =
      (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  return static_cast<std::int64_t>((ticks - kTicksFrom1601To1970) /
                                   kTicksPerSecond);
}

void* WindowsLocalAlloc(std::size_t bytes, bool zeroed) {
  return LocalAlloc(zeroed ? LPTR : LMEM_FIXED, bytes);
}

void WindowsLocalFree(void* block) { LocalFree(block); }

void* WindowsHeapAlloc(std::size_t bytes) {
  return HeapAlloc(GetProcessHeap(), 0, bytes);
}

void WindowsHeapFree(void* block) { HeapFree(GetProcessHeap(), 0, block); }

std::uint32_t WindowsLastError() {
  return static_cast<std::uint32_t>(GetLastError());
}

void WindowsSetLastError(std::uint32_t code) {
  SetLastError(static_cast<DWORD>(code));
}

// CREATE_NEW reports a taken name as ERROR_FILE_EXISTS; other creating calls
// say ERROR_ALREADY_EXISTS.
bool WindowsIsNameExists(std::uint32_t code) {
  return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
}

constexpr PlatformCalls kWindowsCalls = {
    .openFile = WindowsOpenFile,
    .readAt = WindowsReadAt,
    .writeAt = WindowsWriteAt,
    .write = WindowsWrite,
    .seekToEnd = WindowsSeekToEnd,
    .fileSize = WindowsFileSize,
    .flush = WindowsFlush,
    .setFileSize = WindowsSetFileSize,
    .holdExclusive = WindowsHoldExclusive,
    .isSoleRegularFile = WindowsIsSoleRegularFile,
    .close = WindowsClose,
    .deleteFile = WindowsDeleteFile,
    .copyFileData = WindowsCopyFileData,
    .createDirectory = WindowsCreateDirectory,
    .getProgramPath = WindowsGetProgramPath,
    .isDirectory = WindowsIsDirectory,
    .localTime = WindowsLocalTime,
    .calendarSeconds = WindowsCalendarSeconds,
    .localAlloc = WindowsLocalAlloc,
    .localFree = WindowsLocalFree,
    .heapAlloc = WindowsHeapAlloc,
    .heapFree = WindowsHeapFree,
    .lastError = WindowsLastError,
    .setLastError = WindowsSetLastError,
    .isNameExists = WindowsIsNameExists,
};

}  // namespace

const PlatformCalls& PlatformNative() { return kWindowsCalls; }

PlatChar PlatPathSeparator() { return u'\\'; }
