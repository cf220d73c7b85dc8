// POSIX backend of the stamp file: holds the file so no other writer shares it,
// then replaces its contents. POSIX has no share modes, so exclusivity is built
// from two kernel mechanisms:
//
//  - An exclusive flock, taken without waiting, keeps two Clockstamps from ever
//  writing at once.
//    It is advisory: only programs that take it themselves are kept out.
//  - A write lease (F_SETLEASE F_WRLCK). The kernel grants it only while no
//  other open file
//    description refers to the file, for writing or for reading, in any
//    process. That is how a plain open by a program that knows nothing of locks
//    is detected. While the lease is held, every new open of the file waits
//    until it is let go (or fails at once when opened non-blocking, as
//    Clockstamp itself does), so nobody can open the file mid-write either.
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
// limit) can be undone and never costs the previous stamp.
#include "clockstamp/platform/clock_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace clockstamp::platform {
namespace {

// O_NOFOLLOW: a symbolic link planted under the name must not redirect the
// write. O_NONBLOCK: a FIFO planted under the name, or a file another
// Clockstamp holds under lease,
//   must make the open fail at once instead of waiting.
// O_CREAT without O_TRUNC: create a missing file, but leave an existing one
// untouched for now. O_RDWR: the old bytes are read before they are written
// over, so that a failed write can put them back.
constexpr int kOpenFlags =
    O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr mode_t kNewFileMode =
    0666;  // narrowed by the umask, as for any new file

enum class LeaseResult { kHeld, kUnavailable, kRefused };

// The lease-break signal (SIGIO, the default) would end the process when
// another process opens the file while the lease is held. It is ignored for
// exactly that time; the disposition it replaced is kept here, process-wide
// like the disposition itself.
struct sigaction gSavedLeaseBreakAction {};

void IgnoreLeaseBreakSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGIO, &ignore, &gSavedLeaseBreakAction);
}

void RestoreLeaseBreakSignal() {
  sigaction(SIGIO, &gSavedLeaseBreakAction, nullptr);
}

// Exceeding the file-size limit raises SIGXFSZ, which would end the process
// between writing and cutting the file. It is ignored while the file is held,
// so the write fails with EFBIG and is undone instead.
struct sigaction gSavedFileSizeAction {};

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &gSavedFileSizeAction);
}

void RestoreFileSizeSignal() {
  sigaction(SIGXFSZ, &gSavedFileSizeAction, nullptr);
}

int DescriptorOf(const StampFile& file) {
  return static_cast<int>(file.handle);
}

// Only a regular file with no other name may be written: a device or FIFO is
// not a stamp, and a second hard link could be someone else's file planted
// under our name.
bool IsPlainSingleNameFile(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
         status.st_nlink == 1;
}

// Fails when another Clockstamp holds the file, or when the file system has no
// flock.
bool LockAgainstOtherStamps(int fd) {
  return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

LeaseResult TakeWriteLease(int fd) {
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
// writes. *done tells how many bytes reached the file.
bool WriteAllFromStart(int fd, std::span<const std::uint8_t> bytes,
                       std::size_t* done) {
  *done = 0;
  while (*done < bytes.size()) {
    const ssize_t written =
        pwrite(fd, bytes.data() + *done, bytes.size() - *done,
               static_cast<off_t>(*done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    *done += static_cast<std::size_t>(written);
  }
  return true;
}

// Reads up to `into.size()` bytes from offset 0; *got tells how many.
bool ReadFromStart(int fd, std::span<std::uint8_t> into, std::size_t* got) {
  *got = 0;
  while (*got < into.size()) {
    const ssize_t read = pread(fd, into.data() + *got, into.size() - *got,
                               static_cast<off_t>(*got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return false;
    if (read == 0) break;
    *got += static_cast<std::size_t>(read);
  }
  return true;
}

}  // namespace

OpenOutcome OpenStampFile(const char* name, StampFile& file) noexcept {
  file = StampFile{};
  const int fd = open(name, kOpenFlags, kNewFileMode);
  if (fd < 0) return OpenOutcome::kBackedOff;

  LeaseResult lease = LeaseResult::kRefused;
  if (IsPlainSingleNameFile(fd) && LockAgainstOtherStamps(fd))
    lease = TakeWriteLease(fd);
  if (lease == LeaseResult::kRefused) {
    close(fd);  // also drops the flock, if taken
    return OpenOutcome::kBackedOff;
  }
  file.handle = fd;
  file.leased = lease == LeaseResult::kHeld;
  IgnoreFileSizeSignal();
  return OpenOutcome::kOk;
}

bool ReplaceStampContents(StampFile& file,
                          std::span<const std::uint8_t> bytes) noexcept {
  const int fd = DescriptorOf(file);
  if (fd < 0 || bytes.size() > kMaxStampBytes) return false;
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  const off_t oldSize = status.st_size;

  // The old bytes the new ones will cover, kept to put back.
  std::array<std::uint8_t, kMaxStampBytes> old{};
  std::size_t oldBytes = 0;
  if (!ReadFromStart(fd, std::span(old.data(), bytes.size()), &oldBytes))
    return false;

  std::size_t written = 0;
  if (WriteAllFromStart(fd, bytes, &written) &&
      ftruncate(fd, static_cast<off_t>(bytes.size())) == 0)
    return true;

  // Undo: the old bytes over what was overwritten (never past where the write
  // itself got, so this fits wherever the write did), then the old length.
  std::size_t restored = 0;
  [[maybe_unused]] const bool putBack = WriteAllFromStart(
      fd,
      std::span<const std::uint8_t>(old.data(), std::min(written, oldBytes)),
      &restored);
  [[maybe_unused]] const bool cut = ftruncate(fd, oldSize) == 0;
  return false;
}

void CloseStampFile(StampFile& file) noexcept {
  const int fd = DescriptorOf(file);
  if (fd < 0) return;
  if (file.leased) fcntl(fd, F_SETLEASE, F_UNLCK);
  close(fd);  // drops the flock; would drop the lease too
  if (file.leased) RestoreLeaseBreakSignal();
  RestoreFileSizeSignal();
  file = StampFile{};
}

}  // namespace clockstamp::platform
