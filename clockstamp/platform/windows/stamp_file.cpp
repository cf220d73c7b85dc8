// Windows backend of the stamp file: holds the file so no other writer shares
// it, and gives stamp_contents.cpp the primitives it replaces the contents
// with.
//
// The file is opened for reading and writing with a sharing mode that lets
// others read but not write. The system then refuses the open with a sharing
// violation while any other process has the file open for writing (or open at
// all without letting others write), and refuses every writer that comes while
// we hold it; another Clockstamp is kept out the same way. A refusal that
// lasts is the ordinary answer, not an error: the program backs off. A
// refusal that passes is not: virus scanners and indexers open a file that
// was just closed for a few milliseconds, so a sharing or lock violation is
// met with a few more tries, each after a longer pause, about a second in
// all, before the program backs off.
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
//
// Every system call goes through the table of system_calls.h.
#include <windows.h>

#include "clockstamp/platform/backend.h"
#include "clockstamp/platform/system_calls.h"

namespace {

// The pauses before each further try of an open that met a passing hold:
// doubling from 16 ms, 1008 ms in all over six more tries.
constexpr std::uint32_t kFirstPauseMilliseconds = 16;
constexpr int kMoreTries = 6;

[[nodiscard]] bool HeldForAMoment(std::uint32_t error) noexcept {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// The one place where a passing hold is waited out: opens the file, and tries
// again after a pause while another process holds it in a way that may pass.
[[nodiscard]] std::intptr_t OpenWaitingOutAPassingHold(
    const char* name, StampAccess access) noexcept {
  std::uint32_t pause = kFirstPauseMilliseconds;
  for (int tries = 0;; ++tries) {
    const std::intptr_t file = StampSystem().openFile(name, access);
    if (file != kNoStampHandle || tries == kMoreTries) return file;
    const std::uint32_t error = StampSystem().lastError();
    if (!HeldForAMoment(error)) return file;
    StampSystem().pause(pause);
    pause *= 2;
  }
}

// Opens for reading and writing, or for writing alone when reading is
// refused; `access` tells which.
[[nodiscard]] std::intptr_t OpenForStamping(const char* name,
                                            StampAccess& access) noexcept {
  access = StampAccess::kReadWrite;
  const std::intptr_t file = OpenWaitingOutAPassingHold(name, access);
  if (file != kNoStampHandle ||
      StampSystem().lastError() != ERROR_ACCESS_DENIED) {
    return file;
  }
  access = StampAccess::kWriteOnly;
  return OpenWaitingOutAPassingHold(name, access);
}

// What the open handle is, as the common judge of stamp files takes it.
[[nodiscard]] bool MayStampHandle(std::intptr_t file) noexcept {
  StampFileIdentity identity;
  return StampSystem().describeFile(file, &identity) &&
         MayStampFileWithIdentity(identity);
}

}  // namespace

bool OpenStampFile(const char* name, StampFile& file) noexcept {
  CloseStampFile(file);
  StampAccess access = StampAccess::kReadWrite;
  const std::intptr_t handle = OpenForStamping(name, access);
  if (handle == kNoStampHandle) return false;
  if (!MayStampHandle(handle)) {
    // Nothing was written: a failed close loses nothing.
    StampSystem().close(handle);
    return false;
  }
  file.handle = handle;
  file.access = access;
  return true;
}

namespace stampsys {

bool ReadOnceAt(const StampFile& file, std::uint64_t offset,
                std::span<std::uint8_t> into, std::size_t& moved) noexcept {
  return StampSystem().readAt(file.handle, offset, into.data(), into.size(),
                              &moved);
}

bool WriteOnceAt(const StampFile& file, std::uint64_t offset,
                 std::span<const std::uint8_t> bytes,
                 std::size_t& moved) noexcept {
  return StampSystem().writeAt(file.handle, offset, bytes.data(), bytes.size(),
                               &moved);
}

bool FileSize(const StampFile& file, std::uint64_t& size) noexcept {
  return StampSystem().fileSize(file.handle, &size);
}

bool SetFileSize(const StampFile& file, std::uint64_t size) noexcept {
  return StampSystem().setFileSize(file.handle, size);
}

}  // namespace stampsys

void CloseStampFile(StampFile& file) noexcept {
  if (file.handle == kNoStampHandle) return;
  // The contents are settled by now, and a handle that fails to close has
  // nothing left to redo.
  StampSystem().close(file.handle);
  file.handle = kNoStampHandle;
  file.access = StampAccess::kReadWrite;
  file.lease = StampLease::kNone;
}
