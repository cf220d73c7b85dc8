// The POSIX backend's table of system calls: each entry one call, as the
// system makes it. What the calls mean to the program (retries, the lease's
// answers, the zone checks) is decided above the table, in stamp_file.cpp and
// system_local_time.cpp.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "clockstamp/platform/system_calls.h"

namespace {

// O_NOFOLLOW: a symbolic link planted under the name must not redirect the
// write. O_NONBLOCK: a FIFO planted under the name, or a file another
// Clockstamp holds under lease, must make the open fail at once instead of
// waiting. O_CREAT without O_TRUNC: create a missing file, but leave an
// existing one untouched for now.
constexpr int kStampOpenFlags =
    O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// Narrowed by the umask, as for any new file.
constexpr mode_t kNewFileMode = 0666;

constexpr long kNanosecondsPerMillisecond = 1'000'000;
constexpr long kMillisecondsPerSecond = 1000;
constexpr int kTmYearBase = 1900;  // struct tm counts years from here
// struct tm counts months from 0, the record from 1.
constexpr int kTmMonthBase = 1;

int DescriptorOf(std::intptr_t file) noexcept { return static_cast<int>(file); }

// Offsets beyond what off_t holds are refused as the system would refuse them.
[[nodiscard]] bool FitsOffset(std::uint64_t offset) noexcept {
  if (offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return true;
  }
  errno = EOVERFLOW;
  return false;
}

std::intptr_t OpenFile(const char* name, StampAccess access) {
  const int mode = access == StampAccess::kReadWrite ? O_RDWR : O_WRONLY;
  return open(name, mode | kStampOpenFlags, kNewFileMode);
}

bool DescribeFile(std::intptr_t file, StampFileIdentity* identity) {
  struct stat status {};
  if (fstat(DescriptorOf(file), &status) != 0) return false;
  identity->links = static_cast<std::uint64_t>(status.st_nlink);
  if (S_ISREG(status.st_mode)) {
    identity->kind = StampFileKind::kRegular;
  } else if (S_ISDIR(status.st_mode)) {
    identity->kind = StampFileKind::kDirectory;
  } else if (S_ISLNK(status.st_mode)) {
    identity->kind = StampFileKind::kLinkOrReparsePoint;
  } else {
    identity->kind = StampFileKind::kOther;
  }
  return true;
}

bool LockFile(std::intptr_t file) {
  return flock(DescriptorOf(file), LOCK_EX | LOCK_NB) == 0;
}

bool TakeLease(std::intptr_t file) {
  return fcntl(DescriptorOf(file), F_SETLEASE, F_WRLCK) == 0;
}

void ReleaseLease(std::intptr_t file) {
  // The close that follows ends the lease anyway.
  static_cast<void>(fcntl(DescriptorOf(file), F_SETLEASE, F_UNLCK));
}

bool ReadAt(std::intptr_t file, std::uint64_t offset, void* buffer,
            std::size_t n, std::size_t* moved) {
  *moved = 0;
  if (!FitsOffset(offset)) return false;
  const ssize_t got =
      pread(DescriptorOf(file), buffer, n, static_cast<off_t>(offset));
  if (got < 0) return false;
  *moved = static_cast<std::size_t>(got);
  return true;
}

bool WriteAt(std::intptr_t file, std::uint64_t offset, const void* buffer,
             std::size_t n, std::size_t* moved) {
  *moved = 0;
  if (!FitsOffset(offset)) return false;
  const ssize_t put =
      pwrite(DescriptorOf(file), buffer, n, static_cast<off_t>(offset));
  if (put < 0) return false;
  *moved = static_cast<std::size_t>(put);
  return true;
}

bool FileSize(std::intptr_t file, std::uint64_t* size) {
  struct stat status {};
  if (fstat(DescriptorOf(file), &status) != 0) return false;
  if (status.st_size < 0) {
    errno = EOVERFLOW;
    return false;
  }
  *size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

bool SetFileSize(std::intptr_t file, std::uint64_t size) {
  if (!FitsOffset(size)) return false;
  return ftruncate(DescriptorOf(file), static_cast<off_t>(size)) == 0;
}

void Close(std::intptr_t file) {
  // Never repeated: on Linux the descriptor is gone even when close reports
  // EINTR, and a second close could close a descriptor handed out anew.
  static_cast<void>(close(DescriptorOf(file)));
}

std::uint16_t Field(long value) noexcept {
  return static_cast<std::uint16_t>(value);
}

// tzset loads the zone the environment names; localtime_r, unlike localtime,
// is not required to, so it comes first.
bool ReadClock(SystemClockReading* reading) {
  tzset();
  timespec wallClock{};
  if (clock_gettime(CLOCK_REALTIME, &wallClock) != 0) return false;
  const time_t seconds = wallClock.tv_sec;
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return false;
  const long year = static_cast<long>(local.tm_year) + kTmYearBase;
  reading->yearFits =
      year >= 0 && year <= std::numeric_limits<std::uint16_t>::max();
  reading->calendar = LocalCalendarTime{
      .year = Field(year),
      .month = Field(local.tm_mon + kTmMonthBase),
      .dayOfWeek = Field(local.tm_wday),
      .day = Field(local.tm_mday),
      .hour = Field(local.tm_hour),
      .minute = Field(local.tm_min),
      .second = Field(local.tm_sec),
      .milliseconds = Field(wallClock.tv_nsec / kNanosecondsPerMillisecond),
  };
  reading->utcOffset = local.tm_gmtoff;
  reading->zoneName = local.tm_zone;
  reading->standardOffsetWest = timezone;
  reading->hasDaylightTime = daylight != 0;
  reading->standardName = tzname[0];
  reading->daylightName = tzname[1];
  return true;
}

ZoneFileKind ZoneFileKindOf(const char* path) {
  struct stat entry {};
  if (lstat(path, &entry) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? ZoneFileKind::kNone
                                               : ZoneFileKind::kUnknown;
  }
  struct stat target {};
  if (stat(path, &target) != 0) return ZoneFileKind::kOther;
  return S_ISREG(target.st_mode) ? ZoneFileKind::kRegular
                                 : ZoneFileKind::kOther;
}

std::intptr_t OpenZoneFile(const char* path) {
  return open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

void Pause(std::uint32_t milliseconds) {
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(milliseconds / kMillisecondsPerSecond);
  wait.tv_nsec = static_cast<long>(milliseconds % kMillisecondsPerSecond) *
                 kNanosecondsPerMillisecond;
  // A signal that cuts the wait short only makes the retry come sooner.
  static_cast<void>(nanosleep(&wait, nullptr));
}

std::uint32_t LastError() { return static_cast<std::uint32_t>(errno); }

void SetLastError(std::uint32_t code) { errno = static_cast<int>(code); }

constexpr StampSystemCalls kPosixCalls = {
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
    .setLastError = SetLastError,
};

}  // namespace

const StampSystemCalls& NativeStampSystemCalls() noexcept {
  return kPosixCalls;
}
