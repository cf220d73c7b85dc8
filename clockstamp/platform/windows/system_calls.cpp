// The Windows backend's table of system calls: each entry one call, as the
// system makes it. What the calls mean to the program (the retry of a passing
// hold, the judging of the handle) is decided above the table, in
// stamp_file.cpp.
#include <windows.h>

#include <array>

#include "clockstamp/platform/system_calls.h"

namespace {

// Room for the stamp file's name in UTF-16, with its terminator. The program
// asks for one short name; a longer one is refused rather than given memory
// it might not get.
constexpr int kMostNameUnits = 260;

HANDLE HandleOf(std::intptr_t file) noexcept {
  return reinterpret_cast<HANDLE>(file);
}

std::intptr_t ValueOf(HANDLE handle) noexcept {
  return reinterpret_cast<std::intptr_t>(handle);
}

// The file is opened as itself (FILE_FLAG_OPEN_REPARSE_POINT), never through
// a link or junction planted under the name, shared for reading only, and
// created when missing without truncating an existing one (OPEN_ALWAYS).
std::intptr_t OpenFile(const char* name, StampAccess access) {
  std::array<wchar_t, kMostNameUnits> wide{};
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide.data(),
                          kMostNameUnits) <= 0) {
    return ValueOf(INVALID_HANDLE_VALUE);
  }
  const DWORD rights = access == StampAccess::kReadWrite
                           ? GENERIC_READ | GENERIC_WRITE
                           : GENERIC_WRITE;
  constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  return ValueOf(CreateFileW(wide.data(), rights, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, kFlags, nullptr));
}

bool DescribeFile(std::intptr_t file, StampFileIdentity* identity) {
  if (GetFileType(HandleOf(file)) != FILE_TYPE_DISK) {
    identity->kind = StampFileKind::kOther;
    identity->links = 0;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(HandleOf(file), &info)) return false;
  identity->links = info.nNumberOfLinks;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    identity->kind = StampFileKind::kLinkOrReparsePoint;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    identity->kind = StampFileKind::kDirectory;
  } else {
    identity->kind = StampFileKind::kRegular;
  }
  return true;
}

// The sharing mode of the open holds the file against every other writer,
// another Clockstamp included.
bool LockFile(std::intptr_t) { return true; }

bool TakeLease(std::intptr_t) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

void ReleaseLease(std::intptr_t) {}

// Positioned transfers: the offset travels in an OVERLAPPED, which on a handle
// opened for synchronous use only says where.
OVERLAPPED At(std::uint64_t offset) noexcept {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

bool ReadAt(std::intptr_t file, std::uint64_t offset, void* buffer,
            std::size_t n, std::size_t* moved) {
  OVERLAPPED at = At(offset);
  DWORD now = 0;
  *moved = 0;
  if (!ReadFile(HandleOf(file), buffer, static_cast<DWORD>(n), &now, &at)) {
    // A positioned read at or past the end reports that as an error.
    return GetLastError() == ERROR_HANDLE_EOF;
  }
  *moved = now;
  return true;
}

bool WriteAt(std::intptr_t file, std::uint64_t offset, const void* buffer,
             std::size_t n, std::size_t* moved) {
  OVERLAPPED at = At(offset);
  DWORD now = 0;
  const bool wrote =
      WriteFile(HandleOf(file), buffer, static_cast<DWORD>(n), &now, &at);
  *moved = wrote ? now : 0;
  return wrote;
}

bool FileSize(std::intptr_t file, std::uint64_t* size) {
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(HandleOf(file), &length)) return false;
  if (length.QuadPart < 0) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  *size = static_cast<std::uint64_t>(length.QuadPart);
  return true;
}

bool SetFileSize(std::intptr_t file, std::uint64_t size) {
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(HandleOf(file), end, nullptr, FILE_BEGIN) &&
         SetEndOfFile(HandleOf(file));
}

void Close(std::intptr_t file) {
  // A handle that fails to close has nothing left to redo.
  static_cast<void>(CloseHandle(HandleOf(file)));
}

bool ReadClock(SystemClockReading* reading) {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  reading->calendar = LocalCalendarTime{
      .year = local.wYear,
      .month = local.wMonth,
      .dayOfWeek = local.wDayOfWeek,
      .day = local.wDay,
      .hour = local.wHour,
      .minute = local.wMinute,
      .second = local.wSecond,
      .milliseconds = local.wMilliseconds,
  };
  reading->yearFits = true;
  return true;
}

// Windows keeps its zone in the system's settings, not in a file.
ZoneFileKind ZoneFileKindOf(const char*) { return ZoneFileKind::kNone; }

std::intptr_t OpenZoneFile(const char*) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  return ValueOf(INVALID_HANDLE_VALUE);
}

void Pause(std::uint32_t milliseconds) { Sleep(milliseconds); }

std::uint32_t LastError() { return GetLastError(); }

void SetLastErrorCode(std::uint32_t code) { SetLastError(code); }

constexpr StampSystemCalls kWindowsCalls = {
    .openFile = OpenFile,
    .describeFile = DescribeFile,
    .lockFile = LockFile,
    .takeLease = TakeLease,
    .releaseLease = ReleaseLease,
    .readAt = ReadAt,
    .writeAt = WriteAt,
    .fileSize = FileSize,
    .setFileSize = SetFileSize,
    .close = Close,
    .readClock = ReadClock,
    .zoneFileKind = ZoneFileKindOf,
    .openZoneFile = OpenZoneFile,
    .pause = Pause,
    .lastError = LastError,
    .setLastError = SetLastErrorCode,
};

}  // namespace

const StampSystemCalls& NativeStampSystemCalls() noexcept {
  return kWindowsCalls;
}
