// Windows backend of the stamp file: holds the file so no other writer shares
// it, and gives stamp_contents.cpp the primitives it replaces the contents
// with.
//
// The file is opened for reading and writing with a sharing mode that lets
// others read but not write. The system then refuses the open with a sharing
// violation while any other process has the file open for writing (or open at
// all without letting others write), and refuses every writer that comes while
// we hold it; another Clockstamp is kept out the same way. A refused open is
// the ordinary answer, not an error: the program backs off.
//
// The name is opened as itself (FILE_FLAG_OPEN_REPARSE_POINT), never through a
// symbolic link, junction or other reparse point planted under it, and the
// file is judged by the attributes of that same open handle: only a plain disk
// file with no second name is written, so nothing can be swapped in between
// the check and the write. Nothing is truncated at the opening: the contents
// change only once every check has passed, so backing off leaves the file
// exactly as it was.
//
// A file that lets us write but not read is opened for writing alone.
#include <windows.h>

#include <string>

#include "clockstamp/platform/backend.h"

namespace {

HANDLE HandleOf(const StampFile& file) noexcept {
  return reinterpret_cast<HANDLE>(file.handle);
}

// The name in UTF-16 for the wide call; empty when it is not valid UTF-8.
std::wstring WideName(const char* name) {
  const int units =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide.data(),
                          units) != units) {
    return {};
  }
  wide.pop_back();  // the terminator the call counted
  return wide;
}

// What the open handle is, as the common judge of stamp files takes it.
[[nodiscard]] bool MayStampHandle(HANDLE handle) noexcept {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info)) {
    return false;
  }
  StampFileIdentity identity;
  identity.links = info.nNumberOfLinks;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    identity.kind = StampFileKind::kLinkOrReparsePoint;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    identity.kind = StampFileKind::kDirectory;
  } else {
    identity.kind = StampFileKind::kRegular;
  }
  return MayStampFileWithIdentity(identity);
}

// Opens for reading and writing, or for writing alone when reading is
// refused; `access` tells which.
[[nodiscard]] HANDLE OpenForStamping(const std::wstring& name,
                                     StampAccess& access) noexcept {
  constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  access = StampAccess::kReadWrite;
  const HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                  nullptr, OPEN_ALWAYS, kFlags, nullptr);
  if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) {
    return handle;
  }
  access = StampAccess::kWriteOnly;
  return CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                     OPEN_ALWAYS, kFlags, nullptr);
}

}  // namespace

bool OpenStampFile(const char* name, StampFile& file) noexcept {
  file = StampFile{};
  const std::wstring wide = WideName(name);
  if (wide.empty()) return false;
  StampAccess access = StampAccess::kReadWrite;
  const HANDLE handle = OpenForStamping(wide, access);
  if (handle == INVALID_HANDLE_VALUE) return false;
  if (!MayStampHandle(handle)) {
    // Nothing was written: a failed close loses nothing.
    static_cast<void>(CloseHandle(handle));
    return false;
  }
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  file.access = access;
  return true;
}

namespace stampsys {

// Positioned transfers: the offset travels in an OVERLAPPED, which on a handle
// opened for synchronous use only says where.
bool ReadOnceAt(const StampFile& file, std::uint64_t offset,
                std::span<std::uint8_t> into, std::size_t& moved) noexcept {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD now = 0;
  moved = 0;
  if (!ReadFile(HandleOf(file), into.data(), static_cast<DWORD>(into.size()),
                &now, &at)) {
    // A positioned read at or past the end reports that as an error.
    return GetLastError() == ERROR_HANDLE_EOF;
  }
  moved = now;
  return true;
}

bool WriteOnceAt(const StampFile& file, std::uint64_t offset,
                 std::span<const std::uint8_t> bytes,
                 std::size_t& moved) noexcept {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD now = 0;
  const bool wrote = WriteFile(HandleOf(file), bytes.data(),
                               static_cast<DWORD>(bytes.size()), &now, &at);
  moved = now;
  return wrote;
}

bool FileSize(const StampFile& file, std::uint64_t& size) noexcept {
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(HandleOf(file), &length) || length.QuadPart < 0) {
    return false;
  }
  size = static_cast<std::uint64_t>(length.QuadPart);
  return true;
}

bool SetFileSize(const StampFile& file, std::uint64_t size) noexcept {
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(HandleOf(file), end, nullptr, FILE_BEGIN) &&
         SetEndOfFile(HandleOf(file));
}

}  // namespace stampsys

void CloseStampFile(StampFile& file) noexcept {
  const HANDLE handle = HandleOf(file);
  if (handle == INVALID_HANDLE_VALUE) return;
  // The contents are settled by now, and a handle that fails to close has
  // nothing left to redo.
  static_cast<void>(CloseHandle(handle));
  file = StampFile{};
}
