// Windows backend of the stamp file: holds the file so no other writer shares
// it, then replaces its contents.
//
// The file is opened for writing with a sharing mode that lets others read
// but not write. The system then refuses the open with a sharing violation
// while any other process has the file open for writing (or open at all
// without letting others write), and refuses every writer that comes while
// we hold it; another Clockstamp is kept out the same way. A refused open is
// the ordinary answer, not an error: the program backs off.
//
// The name is opened as itself, never through a reparse point planted under
// it, and only a plain disk file with no second name is written. Nothing is
// truncated at the opening: the contents change only once every check has
// passed, so backing off leaves the file exactly as it was.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "clockstamp/platform/clock_platform.h"

namespace clockstamp::platform {
namespace {

HANDLE HandleOf(const StampFile& file) {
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

// A directory, device, reparse point or a file with a second hard link (which
// could be someone else's file planted under our name) is not a stamp.
bool IsPlainSingleNameFile(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info)) {
    return false;
  }
  const DWORD notPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  return (info.dwFileAttributes & notPlain) == 0 && info.nNumberOfLinks == 1;
}

// Writes all of `bytes` from offset 0, resuming after short writes; *written
// tells how many bytes reached the file.
bool WriteAllFromStart(HANDLE handle, std::span<const std::uint8_t> bytes,
                       std::size_t* written) {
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
  *written = done;
  return done == bytes.size();
}

bool CutTo(HANDLE handle, std::size_t length) {
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(length);
  return SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) &&
         SetEndOfFile(handle);
}

}  // namespace

OpenOutcome OpenStampFile(const char* name, StampFile& file) noexcept {
  file = StampFile{};
  const std::wstring wide = WideName(name);
  if (wide.empty()) return OpenOutcome::backedOff;
  const HANDLE handle = CreateFileW(
      wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return OpenOutcome::backedOff;
  if (!IsPlainSingleNameFile(handle)) {
    CloseHandle(handle);
    return OpenOutcome::backedOff;
  }
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  return OpenOutcome::ok;
}

// The new bytes are written over the old ones first and the file is cut to
// their length afterwards, so a write that fails before any byte reached the
// file keeps the earlier stamp whole. A write that stopped part way, or a
// cut that failed, would leave a mix of old and new digits that reads as a
// wrong minute: the file is emptied instead.
bool ReplaceStampContents(StampFile& file,
                          std::span<const std::uint8_t> bytes) noexcept {
  const HANDLE handle = HandleOf(file);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::size_t written = 0;
  if (WriteAllFromStart(handle, bytes, &written) && CutTo(handle, written)) {
    return true;
  }
  if (written == 0) return false;  // the earlier stamp is still whole
  [[maybe_unused]] const bool emptied = CutTo(handle, 0);
  return false;
}

void CloseStampFile(StampFile& file) noexcept {
  const HANDLE handle = HandleOf(file);
  if (handle == INVALID_HANDLE_VALUE) return;
  CloseHandle(handle);
  file = StampFile{};
}

}  // namespace clockstamp::platform
