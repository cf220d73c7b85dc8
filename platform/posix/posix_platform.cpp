// The POSIX backend of the platform layer: the per-system primitives of
// system_calls.h on POSIX calls. Only POSIX code belongs here.
//
// errno is the last-error code and is handed back unchanged. Every call that a
// signal can interrupt (EINTR) goes through RetryOnSignal and is made again.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/posix_names.h"
#include "platform/posix/retry_on_signal.h"
#include "platform/system_calls.h"

namespace {

int Fd(PlatFile file) { return static_cast<int>(file); }

// A write past the process's file-size limit must fail with EFBIG, which the
// caller logs like any failed write, instead of ending the process by SIGXFSZ
// halfway through a file and before its records and clean-up. Every file is
// opened here before anything is written to it, so the first open sees to it.
void IgnoreFileSizeSignalOnce() {
  static const bool ignored = [] {
    const int saved = errno;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    const bool done = ::sigaction(SIGXFSZ, &ignore, nullptr) == 0;
    errno = saved;
    return done;
  }();
  (void)ignored;
}

// One read or write call, made again while a signal interrupts it; its byte
// count, or false with errno.
template <typename Call>
bool Once(std::uint32_t* moved, Call call) {
  const ssize_t r = RetryOnSignal(call);
  if (r < 0) {
    *moved = 0;
    return false;
  }
  *moved = static_cast<std::uint32_t>(r);
  return true;
}

bool CopyToCaller(const std::u16string& text, PlatChar* buffer,
                  std::uint32_t capacity) {
  if (text.size() + 1 > capacity) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(PlatChar));
  return true;
}

}  // namespace

namespace platsys {

PlatFile OpenFile(const PlatChar* name, PlatCreate how, PlatShare) {
  IgnoreFileSizeSignalOnce();
  // Files we create are never reached through a symbolic link at their last
  // component: a link planted under the name makes the call fail instead of
  // letting us empty or write someone else's file.
  int flags = O_RDWR | O_CLOEXEC;
  switch (how) {
    case PlatCreate::kNew:
      flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
    case PlatCreate::kExisting:
      break;
    case PlatCreate::kAlways:  // emptied by the caller, after its checks
    case PlatCreate::kOpenAlways:
      flags |= O_CREAT | O_NOFOLLOW;
      break;
  }
  const std::string path = PosixPathFromUtf16(name);
  const int fd =
      RetryOnSignal([&] { return ::open(path.c_str(), flags, 0666); });
  return fd < 0 ? kInvalidFile : fd;
}

bool ReadOnceAt(PlatFile file, std::uint64_t offset, void* buffer,
                std::uint32_t n, std::uint32_t* moved) {
  return Once(moved, [&] {
    return ::pread(Fd(file), buffer, n, static_cast<off_t>(offset));
  });
}

bool WriteOnceAt(PlatFile file, std::uint64_t offset, const void* buffer,
                 std::uint32_t n, std::uint32_t* moved) {
  return Once(moved, [&] {
    return ::pwrite(Fd(file), buffer, n, static_cast<off_t>(offset));
  });
}

bool WriteOnce(PlatFile file, const void* buffer, std::uint32_t n,
               std::uint32_t* moved) {
  return Once(moved, [&] { return ::write(Fd(file), buffer, n); });
}

bool DescribeOpenFile(PlatFile file, OpenFileFacts* facts) {
  struct stat info;
  if (::fstat(Fd(file), &info) != 0) return false;
  facts->plainFile = S_ISREG(info.st_mode);
  facts->names = static_cast<std::uint64_t>(info.st_nlink);
  return true;
}

bool SeekToEnd(PlatFile file) { return ::lseek(Fd(file), 0, SEEK_END) >= 0; }

bool FileSize(PlatFile file, std::uint64_t* size) {
  struct stat info;
  if (::fstat(Fd(file), &info) != 0) return false;
  *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool Flush(PlatFile file) {
  return RetryOnSignal([&] { return ::fsync(Fd(file)); }) == 0;
}

bool SetFileSize(PlatFile file, std::uint64_t size) {
  return RetryOnSignal([&] {
           return ::ftruncate(Fd(file), static_cast<off_t>(size));
         }) == 0;
}

// An advisory lock: every one of our processes asks for it before it writes,
// and readers are never kept out. Only EWOULDBLOCK says that another open
// file holds it; a file system without locks says ENOLCK, EOPNOTSUPP or
// EINVAL instead.
bool HoldExclusive(PlatFile file) {
  return RetryOnSignal([&] { return ::flock(Fd(file), LOCK_EX | LOCK_NB); }) ==
         0;
}

// Never made again (see RetryOnSignal): the descriptor is gone either way.
void Close(PlatFile file) { ::close(Fd(file)); }

// An interrupted unlink is made again, so the file does not stay behind.
bool RemoveFile(const PlatChar* name) {
  const std::string path = PosixPathFromUtf16(name);
  return RetryOnSignal([&] { return ::unlink(path.c_str()); }) == 0;
}

// An interrupted mkdir is made again, so the folder is not given up for it.
bool MakeDirectory(const PlatChar* name) {
  const std::string path = PosixPathFromUtf16(name);
  return RetryOnSignal([&] { return ::mkdir(path.c_str(), 0777); }) == 0;
}

bool GetProgramPath(PlatChar* buffer, std::uint32_t capacity) {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length < 0) return false;
  return CopyToCaller(
      Utf16FromPosixPath(std::string(path, static_cast<std::size_t>(length))),
      buffer, capacity);
}

bool IsDirectory(const PlatChar* name) {
  struct stat info;
  return ::stat(PosixPathFromUtf16(name).c_str(), &info) == 0 &&
         S_ISDIR(info.st_mode);
}

// Both steps can fail (localtime_r with EOVERFLOW for a time its calendar
// cannot hold); then nothing of *out is promised.
bool LocalTime(PlatLocalTime* out) {
  struct timespec now;
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  struct tm local;
  if (::localtime_r(&now.tv_sec, &local) == nullptr) return false;
  out->year = static_cast<std::uint16_t>(local.tm_year + 1900);
  out->month = static_cast<std::uint16_t>(local.tm_mon + 1);
  out->dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
  out->day = static_cast<std::uint16_t>(local.tm_mday);
  out->hour = static_cast<std::uint16_t>(local.tm_hour);
  out->minute = static_cast<std::uint16_t>(local.tm_min);
  out->second = static_cast<std::uint16_t>(local.tm_sec);
  out->milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
  return true;
}

std::int64_t CalendarSeconds() {
  return static_cast<std::int64_t>(::time(nullptr));
}

void* LocalAlloc(std::size_t bytes, bool zeroed) {
  return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
}

void LocalFree(void* block) { std::free(block); }

void* HeapAlloc(std::size_t bytes) { return std::malloc(bytes); }

void HeapFree(void* block) { std::free(block); }

std::uint32_t LastError() { return static_cast<std::uint32_t>(errno); }

void SetLastError(std::uint32_t code) { errno = static_cast<int>(code); }

bool IsNameExists(std::uint32_t code) { return code == EEXIST; }

bool IsHeldElsewhere(std::uint32_t code) { return code == EWOULDBLOCK; }

const SystemCodes kCodes = {EBADF, EIO, EINVAL, EMLINK, EIO};

}  // namespace platsys

PlatChar PlatPathSeparator() { return u'/'; }
