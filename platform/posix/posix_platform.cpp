// The POSIX backend of the platform layer. Only POSIX code belongs here.
//
// errno is the last-error code and is handed back unchanged. Transfers loop
// over short reads and writes, so a call moves everything unless the file ends
// (read) or the system reports an error.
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

PlatFile PosixOpenFile(const PlatChar* name, PlatCreate how, PlatShare) {
  IgnoreFileSizeSignalOnce();
  // Files we create are never reached through a symbolic link at their last
  // component: a link planted under the name makes the call fail instead of
  // letting us empty or write someone else's file.
  int flags = O_RDWR | O_CLOEXEC;
  switch (how) {
    case PlatCreate::kNew:
      flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
    case PlatCreate::kAlways:
      flags |= O_CREAT | O_TRUNC | O_NOFOLLOW;
      break;
    case PlatCreate::kExisting:
      break;
    case PlatCreate::kOpenAlways:
      flags |= O_CREAT | O_NOFOLLOW;
      break;
  }
  const std::string path = PosixPathFromUtf16(name);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? kInvalidFile : fd;
}

// Repeats pread/pwrite-like calls until n bytes moved, the call returns 0, or
// it fails with an error other than EINTR.
template <typename Step>
bool TransferAll(std::uint32_t n, std::uint32_t* moved, Step step) {
  std::uint32_t done = 0;
  while (done < n) {
    const ssize_t r = step(done);
    if (r < 0) {
      if (errno == EINTR) continue;
      *moved = done;
      return false;
    }
    if (r == 0) break;
    done += static_cast<std::uint32_t>(r);
  }
  *moved = done;
  return true;
}

bool PosixReadAt(PlatFile file, std::uint64_t offset, void* buffer,
                 std::uint32_t n, std::uint32_t* moved) {
  auto* bytes = static_cast<char*>(buffer);
  return TransferAll(n, moved, [&](std::uint32_t done) {
    return ::pread(Fd(file), bytes + done, n - done,
                   static_cast<off_t>(offset + done));
  });
}

bool PosixWriteAt(PlatFile file, std::uint64_t offset, const void* buffer,
                  std::uint32_t n, std::uint32_t* moved) {
  const auto* bytes = static_cast<const char*>(buffer);
  return TransferAll(n, moved, [&](std::uint32_t done) {
    return ::pwrite(Fd(file), bytes + done, n - done,
                    static_cast<off_t>(offset + done));
  });
}

bool PosixWrite(PlatFile file, const void* buffer, std::uint32_t n,
                std::uint32_t* moved) {
  const auto* bytes = static_cast<const char*>(buffer);
  return TransferAll(n, moved, [&](std::uint32_t done) {
    return ::write(Fd(file), bytes + done, n - done);
  });
}

bool PosixSeekToEnd(PlatFile file) {
  return ::lseek(Fd(file), 0, SEEK_END) >= 0;
}

bool PosixFileSize(PlatFile file, std::uint64_t* size) {
  struct stat info;
  if (::fstat(Fd(file), &info) != 0) return false;
  *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool PosixFlush(PlatFile file) { return ::fsync(Fd(file)) == 0; }

bool PosixSetFileSize(PlatFile file, std::uint64_t size) {
  int r;
  do {
    r = ::ftruncate(Fd(file), static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

// An advisory lock: every one of our processes asks for it before it writes,
// and readers are never kept out.
bool PosixHoldExclusive(PlatFile file) {
  int r;
  do {
    r = ::flock(Fd(file), LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

bool PosixIsSoleRegularFile(PlatFile file) {
  struct stat info;
  if (::fstat(Fd(file), &info) != 0) return false;
  // A refusal carries a code of its own, like any failed call.
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return false;
  }
  if (info.st_nlink != 1) {
    errno = EMLINK;
    return false;
  }
  return true;
}

void PosixClose(PlatFile file) { ::close(Fd(file)); }

bool PosixDeleteFile(const PlatChar* name) {
  return ::unlink(PosixPathFromUtf16(name).c_str()) == 0;
}

bool PosixCopyFileData(PlatFile source, PlatFile destination) {
  if (source == kInvalidFile || destination == kInvalidFile) {
    errno = EBADF;
    return false;
  }
  std::uint64_t size;
  if (!PosixFileSize(source, &size)) return false;
  char chunk[16384];
  for (std::uint64_t at = 0; at < size;) {
    const auto want = static_cast<std::uint32_t>(
        size - at < sizeof chunk ? size - at : sizeof chunk);
    std::uint32_t got;
    if (!PosixReadAt(source, at, chunk, want, &got)) return false;
    if (got == 0) break;  // the source shrank while we copied
    std::uint32_t put;
    if (!PosixWriteAt(destination, at, chunk, got, &put)) return false;
    if (put != got) {
      errno = EIO;
      return false;
    }
    at += got;
  }
  return ::ftruncate(Fd(destination), static_cast<off_t>(size)) == 0;
}

bool PosixCreateDirectory(const PlatChar* name) {
  return ::mkdir(PosixPathFromUtf16(name).c_str(), 0777) == 0;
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

bool PosixGetProgramPath(PlatChar* buffer, std::uint32_t capacity) {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length < 0) return false;
  return CopyToCaller(
      Utf16FromPosixPath(std::string(path, static_cast<std::size_t>(length))),
      buffer, capacity);
}

bool PosixIsDirectory(const PlatChar* name) {
  struct stat info;
  return ::stat(PosixPathFromUtf16(name).c_str(), &info) == 0 &&
         S_ISDIR(info.st_mode);
}

void PosixLocalTime(PlatLocalTime* out) {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  ::localtime_r(&now.tv_sec, &local);
  out->year = static_cast<std::uint16_t>(local.tm_year + 1900);
  out->month = static_cast<std::uint16_t>(local.tm_mon + 1);
  out->dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
  out->day = static_cast<std::uint16_t>(local.tm_mday);
  out->hour = static_cast<std::uint16_t>(local.tm_hour);
  out->minute = static_cast<std::uint16_t>(local.tm_min);
  out->second = static_cast<std::uint16_t>(local.tm_sec);
  out->milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
}

std::int64_t PosixCalendarSeconds() {
  return static_cast<std::int64_t>(::time(nullptr));
}

void* PosixLocalAlloc(std::size_t bytes, bool zeroed) {
  return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
}

void PosixLocalFree(void* block) { std::free(block); }

void* PosixHeapAlloc(std::size_t bytes) { return std::malloc(bytes); }

void PosixHeapFree(void* block) { std::free(block); }

std::uint32_t PosixLastError() { return static_cast<std::uint32_t>(errno); }

void PosixSetLastError(std::uint32_t code) { errno = static_cast<int>(code); }

bool PosixIsNameExists(std::uint32_t code) { return code == EEXIST; }

constexpr PlatformCalls kPosixCalls = {
    .openFile = PosixOpenFile,
    .readAt = PosixReadAt,
    .writeAt = PosixWriteAt,
    .write = PosixWrite,
    .seekToEnd = PosixSeekToEnd,
    .fileSize = PosixFileSize,
    .flush = PosixFlush,
    .setFileSize = PosixSetFileSize,
    .holdExclusive = PosixHoldExclusive,
    .isSoleRegularFile = PosixIsSoleRegularFile,
    .close = PosixClose,
    .deleteFile = PosixDeleteFile,
    .copyFileData = PosixCopyFileData,
    .createDirectory = PosixCreateDirectory,
    .getProgramPath = PosixGetProgramPath,
    .isDirectory = PosixIsDirectory,
    .localTime = PosixLocalTime,
    .calendarSeconds = PosixCalendarSeconds,
    .localAlloc = PosixLocalAlloc,
    .localFree = PosixLocalFree,
    .heapAlloc = PosixHeapAlloc,
    .heapFree = PosixHeapFree,
    .lastError = PosixLastError,
    .setLastError = PosixSetLastError,
    .isNameExists = PosixIsNameExists,
};

}  // namespace

const PlatformCalls& PlatformNative() { return kPosixCalls; }

PlatChar PlatPathSeparator() { return u'/'; }
