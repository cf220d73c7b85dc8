// The Windows backend of the platform layer: the per-system primitives of
// system_calls.h on Windows calls. Only Windows code belongs here.
//
// Every call is the wide (W) form; names cross the layer as UTF-16 and reach
// the system unchanged. GetLastError() is the last-error code and is handed
// back unchanged.
#include <windows.h>

#include "platform/platform.h"
#include "platform/system_calls.h"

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

// Scanners and indexers open a file that was just closed or made, for some
// milliseconds, without sharing it for writing or deleting. A call that meets
// such a hold is made again a few times, each wait longer than the last
// (about 0.4 s in all); a hold that lasts longer ends the call with the
// system's code, as it would have without the tries.
constexpr int kTriesWhileHeld = 6;
constexpr DWORD kWaitStepMs = 25;

bool IsBriefHold(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// call() makes the system call and says whether it succeeded.
template <typename Call>
bool RetryWhileHeldBriefly(Call call) {
  for (int attempt = 1;; ++attempt) {
    if (call()) return true;
    const DWORD code = GetLastError();
    if (!IsBriefHold(code) || attempt == kTriesWhileHeld) return false;
    Sleep(kWaitStepMs * static_cast<DWORD>(attempt));
  }
}

bool IsReparsePoint(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

namespace platsys {

PlatFile OpenFile(const PlatChar* name, PlatCreate how, PlatShare share) {
  const DWORD access = GENERIC_READ | GENERIC_WRITE;
  const DWORD sharing = share == PlatShare::kReadWrite
                            ? FILE_SHARE_READ | FILE_SHARE_WRITE
                            : FILE_SHARE_READ;
  DWORD disposition = OPEN_EXISTING;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  switch (how) {
    case PlatCreate::kNew:
      disposition = CREATE_NEW;  // a taken name, link or not, is a clash
      break;
    case PlatCreate::kAlways:  // emptied by the caller, after its checks
    case PlatCreate::kOpenAlways:
      // A file we may create or empty is opened as itself, never through a
      // reparse point (a symbolic link or junction) planted under its name.
      disposition = OPEN_ALWAYS;
      flags |= FILE_FLAG_OPEN_REPARSE_POINT;
      break;
    case PlatCreate::kExisting:
      break;
  }
  HANDLE handle = INVALID_HANDLE_VALUE;
  const bool opened = RetryWhileHeldBriefly([&] {
    handle = CreateFileW(Wide(name), access, sharing, nullptr, disposition,
                         flags, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (!opened) return kInvalidFile;
  if (disposition == OPEN_ALWAYS && IsReparsePoint(handle)) {
    CloseHandle(handle);
    ::SetLastError(ERROR_ACCESS_DENIED);
    return kInvalidFile;
  }
  return reinterpret_cast<PlatFile>(handle);
}

bool ReadOnceAt(PlatFile file, std::uint64_t offset, void* buffer,
                std::uint32_t n, std::uint32_t* moved) {
  OVERLAPPED at = At(offset);
  DWORD now = 0;
  if (ReadFile(Handle(file), buffer, n, &now, &at)) {
    *moved = now;
    return true;
  }
  // A positioned read that starts at or past the end of a synchronous file
  // reports the end as an error; it is the end all the same.
  *moved = 0;
  return GetLastError() == ERROR_HANDLE_EOF;
}

bool WriteOnceAt(PlatFile file, std::uint64_t offset, const void* buffer,
                 std::uint32_t n, std::uint32_t* moved) {
  OVERLAPPED at = At(offset);
  DWORD now = 0;
  const bool done = WriteFile(Handle(file), buffer, n, &now, &at) != FALSE;
  *moved = done ? now : 0;
  return done;
}

bool WriteOnce(PlatFile file, const void* buffer, std::uint32_t n,
               std::uint32_t* moved) {
  DWORD now = 0;
  const bool done = WriteFile(Handle(file), buffer, n, &now, nullptr) != FALSE;
  *moved = done ? now : 0;
  return done;
}

// Only a disk file can be a plain file; a directory or a reparse point opened
// as itself is none.
bool DescribeOpenFile(PlatFile file, OpenFileFacts* facts) {
  if (GetFileType(Handle(file)) != FILE_TYPE_DISK) {
    facts->plainFile = false;
    facts->names = 0;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(Handle(file), &info)) return false;
  const DWORD notPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  facts->plainFile = (info.dwFileAttributes & notPlain) == 0;
  facts->names = info.nNumberOfLinks;
  return true;
}

bool SeekToEnd(PlatFile file) {
  LARGE_INTEGER zero{};
  return SetFilePointerEx(Handle(file), zero, nullptr, FILE_END) != FALSE;
}

bool FileSize(PlatFile file, std::uint64_t* size) {
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(Handle(file), &bytes)) return false;
  *size = static_cast<std::uint64_t>(bytes.QuadPart);
  return true;
}

bool Flush(PlatFile file) { return FlushFileBuffers(Handle(file)) != FALSE; }

// SetEndOfFile cuts at the file position, which is put back afterwards.
bool SetFileSize(PlatFile file, std::uint64_t size) {
  const HANDLE handle = Handle(file);
  LARGE_INTEGER here{};
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(handle, zero, &here, FILE_CURRENT)) return false;
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  const bool cut = SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) &&
                   SetEndOfFile(handle);
  const DWORD code = GetLastError();
  SetFilePointerEx(handle, here, nullptr, FILE_BEGIN);
  ::SetLastError(code);
  return cut;
}

// One byte far beyond any content is the lock every one of our processes
// takes before it writes; a byte that holds no data keeps nobody from
// reading.
constexpr std::uint64_t kHoldOffset = std::uint64_t{1} << 62;

// Never made again while held: a lock violation here is another run's hold.
bool HoldExclusive(PlatFile file) {
  OVERLAPPED at = At(kHoldOffset);
  return LockFileEx(Handle(file),
                    LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                    0, &at) != FALSE;
}

void Close(PlatFile file) { CloseHandle(Handle(file)); }

bool RemoveFile(const PlatChar* name) {
  return RetryWhileHeldBriefly(
      [&] { return DeleteFileW(Wide(name)) != FALSE; });
}

bool MakeDirectory(const PlatChar* name) {
  return CreateDirectoryW(Wide(name), nullptr) != FALSE;
}

// A path that fills the whole buffer has been cut, and need not be
// terminated, so a result equal to the capacity is a failure.
bool GetProgramPath(PlatChar* buffer, std::uint32_t capacity) {
  const DWORD length =
      GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(buffer), capacity);
  if (length == 0) return false;
  if (length >= capacity) {
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  return true;
}

bool IsDirectory(const PlatChar* name) {
  const DWORD attributes = GetFileAttributesW(Wide(name));
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// GetLocalTime cannot fail.
bool LocalTime(PlatLocalTime* out) {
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
  return true;
}

// FILETIME counts 100-nanosecond ticks from 1601-01-01; calendar seconds
// count from 1970-01-01.
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;

std::int64_t CalendarSeconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const std::uint64_t ticks =
      (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  return static_cast<std::int64_t>((ticks - kTicksFrom1601To1970) /
                                   kTicksPerSecond);
}

void* LocalAlloc(std::size_t bytes, bool zeroed) {
  return ::LocalAlloc(zeroed ? LPTR : LMEM_FIXED, bytes);
}

void LocalFree(void* block) { ::LocalFree(block); }

void* HeapAlloc(std::size_t bytes) {
  return ::HeapAlloc(GetProcessHeap(), 0, bytes);
}

void HeapFree(void* block) { ::HeapFree(GetProcessHeap(), 0, block); }

std::uint32_t LastError() { return static_cast<std::uint32_t>(GetLastError()); }

void SetLastError(std::uint32_t code) {
  ::SetLastError(static_cast<DWORD>(code));
}

// CREATE_NEW reports a taken name as ERROR_FILE_EXISTS; other creating calls
// say ERROR_ALREADY_EXISTS.
bool IsNameExists(std::uint32_t code) {
  return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
}

// LockFileEx that may not wait says ERROR_LOCK_VIOLATION for a byte that
// another handle has locked.
bool IsHeldElsewhere(std::uint32_t code) {
  return code == ERROR_LOCK_VIOLATION;
}

const SystemCodes kCodes = {ERROR_INVALID_HANDLE, ERROR_WRITE_FAULT,
                            ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED,
                            ERROR_HANDLE_EOF};

}  // namespace platsys

PlatChar PlatPathSeparator() { return u'\\'; }
