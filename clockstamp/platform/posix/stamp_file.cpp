// POSIX backend of the stamp file: holds the file so no other writer shares it,
// then replaces its contents. POSIX has no share modes, so exclusivity is built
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
// was. The new bytes are then written over the old ones and the file is cut to
// their length only afterwards, so a write that fails (a full disk, a file-size
// limit) can be undone and never costs the previous stamp. A file its owner
// may write but not read is opened for writing alone; a failed write into it
// cannot put back bytes it never read, so it empties the file instead of
// leaving part of a stamp.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "clockstamp/platform/backend.h"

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

// The lease-break signal (SIGIO, the default) would end the process when
// another process opens the file while the lease is held. It is ignored for
// exactly that time; the disposition it replaced is kept here, process-wide
// like the disposition itself.
struct sigaction gSavedLeaseBreakAction {};

void IgnoreLeaseBreakSignal() noexcept {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGIO, &ignore, &gSavedLeaseBreakAction);
}

void RestoreLeaseBreakSignal() noexcept {
  sigaction(SIGIO, &gSavedLeaseBreakAction, nullptr);
}

// Exceeding the file-size limit raises SIGXFSZ, which would end the process
// between writing and cutting the file. It is ignored while the file is held,
// so the write fails with EFBIG and is undone instead.
struct sigaction gSavedFileSizeAction {};

void IgnoreFileSizeSignal() noexcept {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &gSavedFileSizeAction);
}

void RestoreFileSizeSignal() noexcept {
  sigaction(SIGXFSZ, &gSavedFileSizeAction, nullptr);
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
  return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

[[nodiscard]] LeaseResult TakeWriteLease(int fd) noexcept {
  IgnoreLeaseBreakSignal();
  if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return LeaseResult::kHeld;
  const int error = errno;
  RestoreLeaseBreakSignal();
  // EAGAIN means the file is open elsewhere; any error we cannot explain is
  // treated the same.
  return error == EINVAL || error == EACCES ? LeaseResult::kUnavailable
                                            : LeaseResult::kRefused;
}

// Writes all of `bytes` from offset 0, resuming after interruptions and short
// writes. `done` tells how many bytes reached the file.
[[nodiscard]] bool WriteAllFromStart(int fd,
                                     std::span<const std::uint8_t> bytes,
                                     std::size_t& done) noexcept {
  done = 0;
  while (done < bytes.size()) {
    const ssize_t written = pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Reads up to `into.size()` bytes from offset 0; `got` tells how many.
[[nodiscard]] bool ReadFromStart(int fd, std::span<std::uint8_t> into,
                                 std::size_t& got) noexcept {
  got = 0;
  while (got < into.size()) {
    const ssize_t read = pread(fd, into.data() + got, into.size() - got,
                               static_cast<off_t>(got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return false;
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return true;
}

// Opens for reading and writing, or for writing alone when reading is refused
// (a file whose mode lets its owner write but not read). `access` tells which.
[[nodiscard]] int OpenForStamping(const char* name,
                                  StampAccess& access) noexcept {
  access = StampAccess::kReadWrite;
  const int fd = open(name, O_RDWR | kOpenFlags, kNewFileMode);
  if (fd >= 0 || errno != EACCES) return fd;
  access = StampAccess::kWriteOnly;
  return open(name, O_WRONLY | kOpenFlags, kNewFileMode);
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
    close(fd);  // also drops the flock, if taken
    return false;
  }
  file.handle = fd;
  file.access = access;
  file.lease =
      lease == LeaseResult::kHeld ? StampLease::kHeld : StampLease::kNone;
  IgnoreFileSizeSignal();
  return true;
}

bool ReplaceStampContents(StampFile& file,
                          std::span<const std::uint8_t> bytes) noexcept {
  const int fd = DescriptorOf(file);
  if (fd < 0 || bytes.size() > kMaxStampBytes) return false;
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  const off_t oldSize = status.st_size;

  // The old bytes the new ones will cover, kept to put back; none from a file
  // that may not be read.
  std::array<std::uint8_t, kMaxStampBytes> old{};
  std::size_t oldBytes = 0;
  if (file.access == StampAccess::kReadWrite &&
      !ReadFromStart(fd, std::span(old.data(), bytes.size()), oldBytes)) {
    return false;
  }

  std::size_t written = 0;
  if (WriteAllFromStart(fd, bytes, written) &&
      ftruncate(fd, static_cast<off_t>(bytes.size())) == 0) {
    return true;
  }

  if (file.access == StampAccess::kWriteOnly) {
    // Nothing to put back: a file nothing reached is as it was; one that got
    // part of the bytes (or all of them over a longer stamp) is emptied, since
    // "4" of "42" would read as a stamp of the wrong minute.
    if (written > 0) {
      [[maybe_unused]] const bool emptied = ftruncate(fd, 0) == 0;
    }
    return false;
  }
  // Undo: the old bytes over what was overwritten (never past where the write
  // itself got, so this fits wherever the write did), then the old length.
  std::size_t restored = 0;
  [[maybe_unused]] const bool putBack = WriteAllFromStart(
      fd,
      std::span<const std::uint8_t>(old.data(), std::min(written, oldBytes)),
      restored);
  [[maybe_unused]] const bool cut = ftruncate(fd, oldSize) == 0;
  return false;
}

void CloseStampFile(StampFile& file) noexcept {
  const int fd = DescriptorOf(file);
  if (fd < 0) return;
  const bool leased = file.lease == StampLease::kHeld;
  if (leased) fcntl(fd, F_SETLEASE, F_UNLCK);
  close(fd);  // drops the flock; would drop the lease too
  if (leased) RestoreLeaseBreakSignal();
  RestoreFileSizeSignal();
  file = StampFile{};
}
