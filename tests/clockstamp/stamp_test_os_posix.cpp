// The POSIX side of stamp_test_os.h: fork, close what the test process has
// open, setrlimit, a private view of /etc (Linux), exec.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#endif

#include <cerrno>
#include <cstdlib>

#include "stamp_test_os.h"
#include "stamp_test_support.h"
#include "tests/support/test_os.h"

namespace {

// The preloaded fault library and address-space limits cannot work beside a
// sanitizer's runtime: it must be loaded first, and it reserves terabytes.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerRuntime = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr bool kSanitizerRuntime = true;
#else
constexpr bool kSanitizerRuntime = false;
#endif
#else
constexpr bool kSanitizerRuntime = false;
#endif

// The user and group a run that may not read the zone file is made as.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

// A child that could not set up its run ends with this code before the exec.
constexpr int kSetUpFailed = 98;

constexpr char kZonePath[] = "/etc/localtime";
constexpr char kNowhere[] = "/nonexistent/zone/file";

// Puts the faults' switches for the preloaded library into `environment`.
void AddFaults(const InjectedFaults& faults,
               std::vector<std::string>& environment) {
  if (faults.failedAllocation == 0 && !faults.interruptCalls) return;
#ifdef FAULT_PRELOAD_LIB
  environment.push_back(std::string("LD_PRELOAD=") + FAULT_PRELOAD_LIB);
#endif
  if (faults.failedAllocation != 0) {
    environment.push_back("FAULT_PRELOAD_ALLOCATION=" +
                          std::to_string(faults.failedAllocation));
  }
  if (faults.interruptCalls) {
    environment.push_back("FAULT_PRELOAD_INTERRUPT=1");
  }
}

int ExitCodeOf(pid_t child) {
  if (child < 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == kSetUpFailed) return -1;
  return WEXITSTATUS(status);
}

#ifdef __linux__
// In a child: a mount namespace of its own with an empty /etc, seen by this
// process alone.
bool PrivateEmptyEtc() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", "/etc", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") ==
             0;
}

// In a child, after PrivateEmptyEtc: puts `zone` in place.
bool PlaceZone(const SystemZone& zone) {
  if (zone.kind == SystemZoneKind::kMissing) return true;
  if (zone.kind == SystemZoneKind::kDanglingLink) {
    return symlink(kNowhere, kZonePath) == 0;
  }
  if (zone.kind == SystemZoneKind::kFifo) return mkfifo(kZonePath, 0644) == 0;
  const int fd = open(kZonePath, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  const auto size = static_cast<ssize_t>(zone.contents.size());
  bool placed = write(fd, zone.contents.data(), zone.contents.size()) == size;
  if (zone.kind == SystemZoneKind::kUnreadableFile) {
    placed = placed && fchmod(fd, 0) == 0;
  }
  return close(fd) == 0 && placed;
}

// In a child: becomes the other user, who owns the current directory and the
// stamp file so that the program can still write there.
bool BecomeOtherUser() {
  if (chown(".", kOtherUser, kOtherGroup) != 0) return false;
  if (chown(kStampName, kOtherUser, kOtherGroup) != 0 && errno != ENOENT) {
    return false;
  }
  return setgroups(0, nullptr) == 0 && setgid(kOtherGroup) == 0 &&
         setuid(kOtherUser) == 0;
}
#endif

}  // namespace

const StampTestCodes kStampTestCodes = {
    .ioError = EIO,
    .accessDenied = EACCES,
    .interrupted = EINTR,
    .sharingViolation = 0,
    .lockViolation = 0,
};

bool LocalTimeComesFromAZoneFile() { return true; }

void SetTimeZoneSetting(const char* value) {
  if (value == nullptr) {
    unsetenv("TZ");
  } else {
    setenv("TZ", value, 1);
  }
}

bool CanLimitDescriptors() { return true; }

int RunProgramWithDescriptorLimit(const std::string& path,
                                  const std::vector<std::string>& environment,
                                  int limit) {
  const pid_t child = fork();
  if (child == 0) {
    // Whatever the test process has open beyond the standard streams would
    // take up descriptors the limit is meant to leave.
    const long open = sysconf(_SC_OPEN_MAX);
    for (int fd = STDERR_FILENO + 1; fd < open; ++fd) close(fd);
    for (const std::string& entry : environment) {
      putenv(const_cast<char*>(entry.c_str()));
    }
    const rlimit files{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(99);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return ExitCodeOf(child);
}

bool CanInjectFaults() {
#if defined(__linux__) && defined(__GLIBC__) && defined(FAULT_PRELOAD_LIB)
  return !kSanitizerRuntime;
#else
  return false;
#endif
}

bool CanLimitAddressSpace() { return !kSanitizerRuntime; }

bool CanReplaceSystemZone() {
#ifdef __linux__
  static const bool possible = [] {
    if (geteuid() != 0) return false;
    const pid_t child = fork();
    if (child == 0) _exit(PrivateEmptyEtc() ? 0 : kSetUpFailed);
    return ExitCodeOf(child) == 0;
  }();
  return possible;
#else
  return false;
#endif
}

int RunProgramWithSystemZone(const std::string& path, const SystemZone& zone,
                             const ZoneRunConditions& conditions) {
#ifdef __linux__
  std::vector<std::string> environment = conditions.environment;
  AddFaults(conditions.faults, environment);
  const pid_t child = fork();
  if (child == 0) {
    // The program is opened while the child is still root and started from
    // that descriptor: the other user may not pass through the folders above
    // the build (a private temporary folder, say).
    const int program = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (program < 0) _exit(kSetUpFailed);
    if (!PrivateEmptyEtc() || !PlaceZone(zone)) _exit(kSetUpFailed);
    if (zone.kind == SystemZoneKind::kUnreadableFile && !BecomeOtherUser()) {
      _exit(kSetUpFailed);
    }
    unsetenv("TZ");
    for (const std::string& entry : environment) {
      putenv(const_cast<char*>(entry.c_str()));
    }
    if (conditions.addressSpaceBytes != 0) {
      const rlimit space{static_cast<rlim_t>(conditions.addressSpaceBytes),
                         static_cast<rlim_t>(conditions.addressSpaceBytes)};
      if (setrlimit(RLIMIT_AS, &space) != 0) _exit(kSetUpFailed);
    }
    char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    fexecve(program, arguments, environ);
    _exit(127);
  }
  return ExitCodeOf(child);
#else
  static_cast<void>(path);
  static_cast<void>(zone);
  static_cast<void>(conditions);
  return -1;
#endif
}
