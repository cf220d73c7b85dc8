// The POSIX side of the test OS interface: fork and exec, pipes, flock,
// FIFOs, user switching and file size limits.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "tests/support/test_os.h"

namespace testos {
namespace {

// The unprivileged user a child drops to.
constexpr uid_t kOtherUser = 65534;

std::string DescribeEnd(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return "wait failed";
  }
  if (WIFEXITED(status)) return "exited " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status));
  }
  return "stopped";
}

int ExitCodeOf(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child: waits until the gate's write end is closed everywhere.
void WaitAtGate(int readEnd) {
  char ignored;
  while (read(readEnd, &ignored, 1) < 0 && errno == EINTR) {
  }
  close(readEnd);
}

// Forks and execs `path` in a child; before the exec the child takes the
// given entries into its environment and, with a gate, waits at it.
pid_t Start(const std::string& path,
            const std::vector<std::string>& environment, const int* gate) {
  const pid_t child = fork();
  if (child != 0) return child;
  if (gate != nullptr) {
    close(gate[1]);  // else this child would keep its own gate shut
    WaitAtGate(gate[0]);
  }
  for (const std::string& entry : environment) {
    putenv(const_cast<char*>(entry.c_str()));
  }
  execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

int RunProgram(const std::string& path,
               const std::vector<std::string>& environment) {
  const pid_t child = Start(path, environment, nullptr);
  return child < 0 ? -1 : ExitCodeOf(child);
}

std::vector<int> RunProgramsTogether(const std::string& path, int count) {
  int gate[2];
  if (pipe(gate) != 0)
    return std::vector<int>(static_cast<std::size_t>(count), -1);
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) children.push_back(Start(path, {}, gate));
  close(gate[1]);  // lets every run go at once
  close(gate[0]);
  std::vector<int> codes;
  for (const pid_t child : children) {
    codes.push_back(child < 0 ? -1 : ExitCodeOf(child));
  }
  return codes;
}

StartedProgram::StartedProgram(const std::string& path) {
  const pid_t child = Start(path, {}, nullptr);
  if (child > 0) process_ = child;
}

StartedProgram::~StartedProgram() { Wait(); }

bool StartedProgram::Running() const {
  if (!Started()) return false;
  siginfo_t info{};
  // WNOWAIT leaves the ended child to Wait.
  return waitid(P_PID, static_cast<id_t>(process_), &info,
                WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

int StartedProgram::Wait() {
  if (!Started()) return -1;
  const int code = ExitCodeOf(static_cast<pid_t>(process_));
  process_ = -1;
  return code;
}

std::string RunProgramWithFileSizeLimit(const std::string& path,
                                        std::uint64_t bytes) {
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    signal(SIGXFSZ, SIG_DFL);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(99);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child > 0 ? DescribeEnd(child) : "fork failed";
}

bool OpenAndKeep(const std::string& name, HoldMode mode, bool stampLock) {
  int flags = O_RDONLY;
  switch (mode) {
    case HoldMode::kWriteOnly:
      flags = O_WRONLY;
      break;
    case HoldMode::kReadWrite:
      flags = O_RDWR;
      break;
    case HoldMode::kAppend:
      flags = O_WRONLY | O_APPEND;
      break;
    case HoldMode::kReadOnly:
      break;
  }
  const int fd = open(name.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  return !stampLock || flock(fd, LOCK_EX) == 0;
}

FileHolder::FileHolder(const std::string& holderProgram,
                       const std::string& name, HoldMode mode, bool stampLock) {
  int ready[2];
  int release[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return;
  if (pipe2(release, O_CLOEXEC) != 0) {
    close(ready[0]);
    close(ready[1]);
    return;
  }
  const std::string modeName = HoldModeName(mode);
  const pid_t child = fork();
  if (child == 0) {
    // dup2 leaves the copies open across the exec.
    if (dup2(release[0], STDIN_FILENO) < 0 ||
        dup2(ready[1], STDOUT_FILENO) < 0) {
      _exit(126);
    }
    execl(holderProgram.c_str(), holderProgram.c_str(), name.c_str(),
          modeName.c_str(), stampLock ? "lock" : "",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  close(release[0]);
  if (child < 0) {
    close(ready[0]);
    close(release[1]);
    return;
  }
  process_ = child;
  release_ = release[1];
  char opened = 'n';
  holding_ = read(ready[0], &opened, 1) == 1 && opened == 'y';
  close(ready[0]);
}

FileHolder::~FileHolder() { Release(); }

int FileHolder::Release() {
  if (release_ >= 0) close(static_cast<int>(release_));
  release_ = -1;
  int code = -1;
  if (process_ > 0) code = ExitCodeOf(static_cast<pid_t>(process_));
  process_ = -1;
  holding_ = false;
  return code;
}

bool CanPlantSymbolicLinks() { return true; }

bool MakeFifo(const std::string& name) {
  return mkfifo(name.c_str(), 0600) == 0;
}

bool CanRunAsOtherUser() { return geteuid() == 0; }

std::string RunInChildAsOtherUser(int (*call)()) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 ||
        setuid(kOtherUser) != 0) {
      _exit(98);
    }
    _exit(call());
  }
  return child > 0 ? DescribeEnd(child) : "fork failed";
}

bool CanLimitFileSize() { return true; }

std::string RunInChildWithFileSizeLimit(int (*call)(), std::uint64_t bytes) {
  const pid_t child = fork();
  if (child == 0) {
    // The signal of an exceeded limit as a fresh process gets it: it ends
    // the process unless the program itself sees to it.
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    signal(SIGXFSZ, SIG_DFL);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(99);
    _exit(call());
  }
  return child > 0 ? DescribeEnd(child) : "fork failed";
}

int LocalMinuteNow() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_min;
}

bool RemoveTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  return !error;
}

}  // namespace testos
