// A library the tests preload into a built program (LD_PRELOAD) to make
// calls fail that no test can make fail from outside:
//  - FAULT_PRELOAD_ALLOCATION=n: the n-th allocation of the process (malloc,
//    calloc and realloc counted together, from 1) fails with ENOMEM.
//  - FAULT_PRELOAD_INTERRUPT=1: every call to open, pread, pwrite, write,
//    ftruncate, flock, fsync, unlink and mkdir is first refused with EINTR,
//    as if a signal had interrupted it before it did anything; the next call
//    of the kind goes through.
// The real calls are made as system calls and through glibc's own allocator,
// so nothing here depends on looking symbols up. glibc on Linux only.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {

long gAllocations = 0;

bool FailThisAllocation() noexcept {
  static const long failing = [] {
    const char* asked = std::getenv("FAULT_PRELOAD_ALLOCATION");
    return asked != nullptr ? std::strtol(asked, nullptr, 10) : 0L;
  }();
  if (failing <= 0 || ++gAllocations != failing) return false;
  errno = ENOMEM;
  return true;
}

bool Interrupting() noexcept {
  static const bool asked = std::getenv("FAULT_PRELOAD_INTERRUPT") != nullptr;
  return asked;
}

// Refuses every other call of one kind with EINTR, the first included.
bool InterruptThisCall(bool& refusedLast) noexcept {
  if (!Interrupting()) return false;
  refusedLast = !refusedLast;
  if (refusedLast) errno = EINTR;
  return refusedLast;
}

bool gOpenRefused = false;
bool gPreadRefused = false;
bool gPwriteRefused = false;
bool gFtruncateRefused = false;
bool gFlockRefused = false;
bool gWriteRefused = false;
bool gFsyncRefused = false;
bool gUnlinkRefused = false;
bool gMkdirRefused = false;

}  // namespace

extern "C" {

void* malloc(size_t size) noexcept {
  return FailThisAllocation() ? nullptr : __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
  return FailThisAllocation() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) noexcept {
  return FailThisAllocation() ? nullptr : __libc_realloc(block, size);
}

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list rest;
    va_start(rest, flags);
    mode = static_cast<mode_t>(va_arg(rest, unsigned));
    va_end(rest);
  }
  if (InterruptThisCall(gOpenRefused)) return -1;
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  if (InterruptThisCall(gPreadRefused)) return -1;
  return syscall(SYS_pread64, fd, buffer, count, offset);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (InterruptThisCall(gPwriteRefused)) return -1;
  return syscall(SYS_pwrite64, fd, buffer, count, offset);
}

int ftruncate(int fd, off_t length) noexcept {
  if (InterruptThisCall(gFtruncateRefused)) return -1;
  return static_cast<int>(syscall(SYS_ftruncate, fd, length));
}

int flock(int fd, int operation) noexcept {
  if (InterruptThisCall(gFlockRefused)) return -1;
  return static_cast<int>(syscall(SYS_flock, fd, operation));
}

ssize_t write(int fd, const void* buffer, size_t count) {
  if (InterruptThisCall(gWriteRefused)) return -1;
  return syscall(SYS_write, fd, buffer, count);
}

int fsync(int fd) {
  if (InterruptThisCall(gFsyncRefused)) return -1;
  return static_cast<int>(syscall(SYS_fsync, fd));
}

int unlink(const char* path) noexcept {
  if (InterruptThisCall(gUnlinkRefused)) return -1;
  return static_cast<int>(syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

int mkdir(const char* path, mode_t mode) noexcept {
  if (InterruptThisCall(gMkdirRefused)) return -1;
  return static_cast<int>(syscall(SYS_mkdirat, AT_FDCWD, path, mode));
}

}  // extern "C"
