// The built program under faults that come from outside the process: a
// file-size limit, and a second run started while the first still runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

const LogRecord kEnter{0, 0, 0, u"Enter _tmain() function"};
const LogRecord kExit{0, 0, 0, u"Exit _tmain() function"};

// Copies the program into the working directory and starts the copy there,
// with the signal for an exceeded file size at its default (ending the
// process), under a file-size limit when one is given. Returns the child.
pid_t StartProgramCopy(const std::string& programPath,
                       rlim_t fileSizeLimit = RLIM_INFINITY) {
  const fs::path copy = fs::current_path() / fs::path(programPath).filename();
  std::error_code error;
  fs::copy_file(programPath, copy, fs::copy_options::overwrite_existing, error);
  if (error) return -1;
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(98);
    execl(copy.c_str(), copy.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// How the child ended: "exited 0", "killed by signal 25".
std::string WaitFor(pid_t child) {
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return "not run";
  if (WIFEXITED(status)) return "exited " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status));
  }
  return "stopped";
}

// Size of the only log file in ./log, 0 while there is none.
std::uintmax_t LogSize() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("log", error)) {
    return entry.file_size(error);
  }
  return 0;
}

// 8 KiB: room for the log, not for the 14998 bytes of the result's file.
constexpr rlim_t kSmallFileSizeLimit = 8192;

TEST(OutsideFaults, AFileSizeLimitFailsTheWriteAndTheRunEndsAsUsual) {
  ScratchDir scratch;
  EXPECT_EQ(WaitFor(StartProgramCopy(DIGITFORGE_EXE, kSmallFileSizeLimit)),
            "exited 0");
  bool found, bomOk;
  EXPECT_EQ(
      ReadProgramLog(&found, &bomOk),
      (std::vector<LogRecord>{
          kEnter, ErrorRecord(u"WriteFile() function fail", EFBIG), kExit}));
  EXPECT_TRUE(bomOk);
  EXPECT_TRUE(TempDigitFiles().empty());
}

// A second run (here one that stops at once, without its arena) started
// while the first computes leaves the first run's log whole and runs
// silently itself, with its usual exit code.
TEST(OutsideFaults, ASecondRunLeavesTheLogOfTheRunningOneWhole) {
  ScratchDir scratch;
  const pid_t first = StartProgramCopy(DIGITFORGE_EXE);
  ASSERT_GT(first, 0);
  const std::uintmax_t markAndEnter =
      2 + 2 * (std::u16string_view(
                   u"Com info code:0x0,Api info code:0x0,External info "
                   u"code:0x0,External information:\r\nEnter _tmain() "
                   u"function\r\n\r\n")
                   .size() +
               1);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (LogSize() < markAndEnter &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  EXPECT_EQ(
      RunProgramCopy(DIGITFORGE_VARIANT_EXE, {"DF_FAULTS=localalloc:1:12"}), 3);
  int status;
  EXPECT_EQ(waitpid(first, &status, WNOHANG), 0)
      << "the first run ended before the second one started";
  EXPECT_EQ(WaitFor(first), "exited 0");

  bool found, bomOk;
  EXPECT_EQ(ReadProgramLog(&found, &bomOk),
            (std::vector<LogRecord>{kEnter, kExit}));
  EXPECT_TRUE(bomOk);
  EXPECT_TRUE(TempDigitFiles().empty());
}

}  // namespace
