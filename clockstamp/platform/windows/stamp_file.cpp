// Windows backend of the stamp file: holds the file so no other writer shares
// it, then replaces its contents.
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
// A file that lets us write but not read is opened for writing alone; a failed
// write into it cannot put back bytes it never read, so it empties the file
// instead of leaving part of a stamp.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <array>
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

// Writes all of `bytes` from offset 0, resuming after short writes; `written`
// tells how many bytes reached the file.
[[nodiscard]] bool WriteAllFromStart(HANDLE handle,
                                     std::span<const std::uint8_t> bytes,
                                     std::size_t& written) noexcept {
  std::size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(done);
    DWORD now = 0;
    if (!WriteFile(handle, bytes.data() + done,
                   static_cast<DWORD>(bytes.size() - done), &now, &at) ||
        now == 0) {
      break;
    }
    done += now;
  }
  written = done;
  return done == bytes.size();
}

// Reads up to into.size() bytes from offset 0; `got` tells how many there
// were. The end of the file is not a failure.
[[nodiscard]] bool ReadFromStart(HANDLE handle, std::span<std::uint8_t> into,
                                 std::size_t& got) noexcept {
  std::size_t done = 0;
  while (done < into.size()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(done);
    DWORD now = 0;
    if (!ReadFile(handle, into.data() + done,
                  static_cast<DWORD>(into.size() - done), &now, &at)) {
      if (GetLastError() != ERROR_HANDLE_EOF) return false;
      break;
    }
    if (now == 0) break;
    done += now;
  }
  got = done;
  return true;
}

[[nodiscard]] bool CutTo(HANDLE handle, std::size_t length) noexcept {
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(length);
  return SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) &&
         SetEndOfFile(handle);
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
    CloseHandle(handle);
    return false;
  }
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  file.access = access;
  return true;
}

// The new bytes are written over the old ones first and the file is cut to
// their length afterwards. When either step fails, the old bytes go back over
// what was overwritten and the old length is restored, so a failed write never
// loses the earlier stamp (a write-only file excepted, see above).
bool ReplaceStampContents(StampFile& file,
                          std::span<const std::uint8_t> bytes) noexcept {
  const HANDLE handle = HandleOf(file);
  if (handle == INVALID_HANDLE_VALUE || bytes.size() > kMaxStampBytes) {
    return false;
  }
  LARGE_INTEGER oldSize{};
  if (!GetFileSizeEx(handle, &oldSize)) return false;
  std::array<std::uint8_t, kMaxStampBytes> old{};
  std::size_t oldBytes = 0;
  if (file.access == StampAccess::kReadWrite &&
      !ReadFromStart(handle, std::span(old.data(), bytes.size()), oldBytes)) {
    return false;
  }

  std::size_t written = 0;
  if (WriteAllFromStart(handle, bytes, written) &&
      CutTo(handle, bytes.size())) {
    return true;
  }
  if (file.access == StampAccess::kWriteOnly) {
    // Nothing to put back: a file nothing reached is as it was; one that got
    // part of the bytes is emptied rather than left with part of a stamp.
    if (written > 0) {
      [[maybe_unused]] const bool emptied = CutTo(handle, 0);
    }
    return false;
  }
  std::size_t restored = 0;
  [[maybe_unused]] const bool putBack = WriteAllFromStart(
      handle,
      std::span<const std::uint8_t>(old.data(), std::min(written, oldBytes)),
      restored);
  [[maybe_unused]] const bool cut =
      CutTo(handle, static_cast<std::size_t>(oldSize.QuadPart));
  return false;
}

void CloseStampFile(StampFile& file) noexcept {
  const HANDLE handle = HandleOf(file);
  if (handle == INVALID_HANDLE_VALUE) return;
  CloseHandle(handle);
  file = StampFile{};
}
