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
// Every call a signal can interrupt goes through RetryOnSignal.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "clockstamp/platform/backend.h"
#include "clockstamp/platform/posix/retry_on_signal.h"

namespace {

// O_NOFOLLOW: a symbolic link planted under the name must not redirect the
// write. O_NONBLOCK: a FIFO planted under the name, or a file another
// Clockstamp holds under lease, must make the open fail at once instead of
// waiting. O_CREAT without O_TRUNC: create a missing file, but leave an
// existing one untouched for now. The access mode is added by the caller:
// reading and writing, so that the old bytes can be put back after a failed
// write, or writing alone when reading is refused.
constexpr int kOpenFlags =
    O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// Narrowed by the umask, as for any new file.
constexpr mode_t kNewFileMode = 0666;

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

int DescriptorOf(const StampFile& file) noexcept {
  return static_cast<int>(file.handle);
}

// What the open descriptor is, as the common judge of stamp files takes it. A
// symbolic link never gets this far: O_NOFOLLOW refuses it at the open.
[[nodiscard]] bool MayStampDescriptor(int fd) noexcept {
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  StampFileIdentity identity;
  identity.links = static_cast<std::uint64_t>(status.st_nlink);
  if (S_ISREG(status.st_mode)) {
    identity.kind = StampFileKind::kRegular;
  } else if (S_ISDIR(status.st_mode)) {
    identity.kind = StampFileKind::kDirectory;
  } else if (S_ISLNK(status.st_mode)) {
    identity.kind = StampFileKind::kLinkOrReparsePoint;
  }
  return MayStampFileWithIdentity(identity);
}

// Fails when another Clockstamp holds the file, or when the file system has no
// flock.
[[nodiscard]] bool LockAgainstOtherStamps(int fd) noexcept {
  return RetryOnSignal([fd] { return flock(fd, LOCK_EX | LOCK_NB); }) == 0;
}

[[nodiscard]] LeaseResult TakeWriteLease(int fd) noexcept {
  IgnoreSignal(SIGIO, gSavedLeaseBreakAction);
  if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return LeaseResult::kHeld;
  const int error = errno;
  RestoreSignal(SIGIO, gSavedLeaseBreakAction);
  // EAGAIN means the file is open elsewhere; any error we cannot explain is
  // treated the same.
  return error == EINVAL || error == EACCES ? LeaseResult::kUnavailable
                                            : LeaseResult::kRefused;
}

[[nodiscard]] int OpenForAccess(const char* name, int access) noexcept {
  return RetryOnSignal(
      [name, access] { return open(name, access | kOpenFlags, kNewFileMode); });
}

// Opens for reading and writing, or for writing alone when reading is refused
// (a file whose mode lets its owner write but not read). `access` tells which.
[[nodiscard]] int OpenForStamping(const char* name,
                                  StampAccess& access) noexcept {
  access = StampAccess::kReadWrite;
  const int fd = OpenForAccess(name, O_RDWR);
  if (fd >= 0 || errno != EACCES) return fd;
  access = StampAccess::kWriteOnly;
  return OpenForAccess(name, O_WRONLY);
}

}  // namespace

bool OpenStampFile(const char* name, StampFile& file) noexcept {
  file = StampFile{};
  StampAccess access = StampAccess::kReadWrite;
  const int fd = OpenForStamping(name, access);
  if (fd < 0) return false;

  LeaseResult lease = LeaseResult::kRefused;
  if (MayStampDescriptor(fd) && LockAgainstOtherStamps(fd)) {
    lease = TakeWriteLease(fd);
  }
  if (lease == LeaseResult::kRefused) {
    // Also drops the flock, if taken. Nothing was written, so a failed close
    // loses nothing.
    static_cast<void>(close(fd));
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
  const int fd = DescriptorOf(file);
  const ssize_t got = RetryOnSignal([fd, offset, into] {
    return pread(fd, into.data(), into.size(), static_cast<off_t>(offset));
  });
  moved = got > 0 ? static_cast<std::size_t>(got) : 0;
  return got >= 0;
}

bool WriteOnceAt(const StampFile& file, std::uint64_t offset,
                 std::span<const std::uint8_t> bytes,
                 std::size_t& moved) noexcept {
  const int fd = DescriptorOf(file);
  const ssize_t put = RetryOnSignal([fd, offset, bytes] {
    return pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  });
  moved = put > 0 ? static_cast<std::size_t>(put) : 0;
  return put >= 0;
}

bool FileSize(const StampFile& file, std::uint64_t& size) noexcept {
  struct stat status {};
  if (fstat(DescriptorOf(file), &status) != 0 || status.st_size < 0) {
    return false;
  }
  size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

bool SetFileSize(const StampFile& file, std::uint64_t size) noexcept {
  const int fd = DescriptorOf(file);
  return RetryOnSignal([fd, size] {
           return ftruncate(fd, static_cast<off_t>(size));
         }) == 0;
}

}  // namespace stampsys

void CloseStampFile(StampFile& file) noexcept {
  const int fd = DescriptorOf(file);
  if (fd < 0) return;
  const bool leased = file.lease == StampLease::kHeld;
  // The close below ends the lease anyway; letting go of it first only keeps
  // a waiting opener from being told of a break.
  if (leased) static_cast<void>(fcntl(fd, F_SETLEASE, F_UNLCK));
  // Drops the flock too. The contents are settled by now; a close that reports
  // an error has still given the descriptor back, and there is nothing to redo.
  static_cast<void>(close(fd));
  if (leased) RestoreSignal(SIGIO, gSavedLeaseBreakAction);
  RestoreSignal(SIGXFSZ, gSavedFileSizeAction);
  file = StampFile{};
}
