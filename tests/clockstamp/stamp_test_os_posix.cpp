// The POSIX side of stamp_test_os.h: fork, close what the test process has
// open, setrlimit, exec.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "stamp_test_os.h"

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
  if (child < 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
