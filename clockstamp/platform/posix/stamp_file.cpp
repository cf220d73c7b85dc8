// POSIX backend of the stamp file: holds the file so no other writer shares it,
// and gives stamp_contents.cpp the primitives it replaces the contents with.
// POSIX has no share modes, so exclusivity is built
// from two kernel mechanisms:
//
//  - An exclusive flock, taken without waiting, keeps two Clockstamps from ever
//    writing at once. It is advisory: only programs that take it themselves are
//    kept out.
//  - A write lease (F_SETLEASE F_WRLCK). The kernel grants it only while no
//    other open file description refers to the file, for writing or for
//    reading, in any process. That is how a plain open by a program that knows
//    nothing of locks is detected. While the lease is held, every new open of
//    the file waits until it is let go (or fails at once when opened
//    non-blocking, as Clockstamp itself does), so nobody can open the file
//    mid-write either.
//
// Because the lease counts readers too, the file is also left alone while
// another process merely reads it: stricter than "deny writers, allow readers",
// never looser. (A read lease would tell the two apart, but the kernel refuses
// it on a descriptor open for writing.)
//
// Leases are refused (EINVAL/EACCES) on file systems without them, when leases
// are switched off, and to a process that neither owns the file nor has
// CAP_LEASE. Then only the flock guards the write: Clockstamps still never
// interleave, but a program holding the file open without a lock is no longer
// detected. Where flock itself fails, the program backs off.
//
// Every check runs on a descriptor opened without O_TRUNC; the contents change
// only after all of them passed, so backing off leaves the file exactly as it
// was. A file its owner may write but not read is opened for writing alone.
//
// Every call a signal can interrupt goes through RetryOnSignal, and every
// system call but the signal dispositions goes through the table of
// system_calls.h.
#include <signal.h>

#include <cerrno>

#include "clockstamp/platform/backend.h"
#include "clockstamp/platform/posix/retry_on_signal.h"
#include "clockstamp/platform/system_calls.h"

namespace {

enum class LeaseResult { kHeld, kUnavailable, kRefused };

// Two signals would end the process while the file is held, and each is
// ignored for exactly that time; the dispositions they replaced are kept here,
// process-wide like the dispositions themselves.
//  - SIGIO, the lease-break signal, when another process opens the file while
//    the lease is held.
//  - SIGXFSZ, when a write exceeds the file-size limit, between writing and
//    cutting the file; ignored, the write fails with EFBIG and is undone.
struct sigaction gSavedLeaseBreakAction {};
struct sigaction gSavedFileSizeAction {};

void IgnoreSignal(int signal, struct sigaction& saved) noexcept {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // Fails only for a signal number that does not exist; both do.
  static_cast<void>(sigaction(signal, &ignore, &saved));
}

void RestoreSignal(int signal, const struct sigaction& saved) noexcept {
  // As above.
  static_cast<void>(sigaction(signal, &saved, nullptr));
}

// What the open descriptor is, as the common judge of stamp files takes it. A
// symbolic link never gets this far: the open refuses it.
[[nodiscard]] bool MayStampDescriptor(std::intptr_t fd) noexcept {
  StampFileIdentity identity;
  if (!StampSystem().describeFile(fd, &identity)) return false;
  return MayStampFileWithIdentity(identity);
}

// Fails when another Clockstamp holds the file, or when the file system has no
// flock.
[[nodiscard]] bool LockAgainstOtherStamps(std::intptr_t fd) noexcept {
  return RetryOnSignal([fd] { return StampSystem().lockFile(fd); });
}

[[nodiscard]] LeaseResult TakeWriteLease(std::intptr_t fd) noexcept {
  IgnoreSignal(SIGIO, gSavedLeaseBreakAction);
  if (StampSystem().takeLease(fd)) return LeaseResult::kHeld;
  const int error = errno;
  RestoreSignal(SIGIO, gSavedLeaseBreakAction);
  // EAGAIN means the file is open elsewhere; any error we cannot explain is
  // treated the same.
  return error == EINVAL || error == EACCES ? LeaseResult::kUnavailable
                                            : LeaseResult::kRefused;
}

[[nodiscard]] std::intptr_t OpenForAccess(const char* name,
                                          StampAccess access) noexcept {
  return RetryOnSignal(
      [name, access] { return StampSystem().openFile(name, access); });
}

// Opens for reading and writing, or for writing alone when reading is refused
// (a file whose mode lets its owner write but not read). `access` tells which.
[[nodiscard]] std::intptr_t OpenForStamping(const char* name,
                                            StampAccess& access) noexcept {
  access = StampAccess::kReadWrite;
  const std::intptr_t fd = OpenForAccess(name, access);
  if (fd != kNoStampHandle || errno != EACCES) return fd;
  access = StampAccess::kWriteOnly;
  return OpenForAccess(name, access);
}

}  // namespace

bool OpenStampFile(const char* name, StampFile& file) noexcept {
  CloseStampFile(file);
  StampAccess access = StampAccess::kReadWrite;
  const std::intptr_t fd = OpenForStamping(name, access);
  if (fd == kNoStampHandle) return false;

  LeaseResult lease = LeaseResult::kRefused;
  if (MayStampDescriptor(fd) && LockAgainstOtherStamps(fd)) {
    lease = TakeWriteLease(fd);
  }
  if (lease == LeaseResult::kRefused) {
    // Also drops the flock, if taken. Nothing was written, so a failed close
    // loses nothing.
    StampSystem().close(fd);
    return false;
  }
  file.handle = fd;
  file.access = access;
  file.lease =
      lease == LeaseResult::kHeld ? StampLease::kHeld : StampLease::kNone;
  IgnoreSignal(SIGXFSZ, gSavedFileSizeAction);
  return true;
}

namespace stampsys {

bool ReadOnceAt(const StampFile& file, std::uint64_t offset,
                std::span<std::uint8_t> into, std::size_t& moved) noexcept {
  return RetryOnSignal([&file, offset, into, &moved] {
    return StampSystem().readAt(file.handle, offset, into.data(), into.size(),
                                &moved);
  });
}

bool WriteOnceAt(const StampFile& file, std::uint64_t offset,
                 std::span<const std::uint8_t> bytes,
                 std::size_t& moved) noexcept {
  return RetryOnSignal([&file, offset, bytes, &moved] {
    return StampSystem().writeAt(file.handle, offset, bytes.data(),
                                 bytes.size(), &moved);
  });
}

bool FileSize(const StampFile& file, std::uint64_t& size) noexcept {
  return StampSystem().fileSize(file.handle, &size);
}

bool SetFileSize(const StampFile& file, std::uint64_t size) noexcept {
  return RetryOnSignal(
      [&file, size] { return StampSystem().setFileSize(file.handle, size); });
}

}  // namespace stampsys

void CloseStampFile(StampFile& file) noexcept {
  const std::intptr_t fd = file.handle;
  if (fd == kNoStampHandle) return;
  const bool leased = file.lease == StampLease::kHeld;
  // The close below ends the lease anyway; letting go of it first only keeps
  // a waiting opener from being told of a break.
  if (leased) StampSystem().releaseLease(fd);
  // Drops the flock too. The contents are settled by now; a close that reports
  // an error has still given the descriptor back, and there is nothing to redo.
  StampSystem().close(fd);
  if (leased) RestoreSignal(SIGIO, gSavedLeaseBreakAction);
  RestoreSignal(SIGXFSZ, gSavedFileSizeAction);
  file.handle = kNoStampHandle;
  file.access = StampAccess::kReadWrite;
  file.lease = StampLease::kNone;
}
