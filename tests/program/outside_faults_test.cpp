// The built program under faults that come from outside the process: a
// file-size limit, and a second run started while the first still runs.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/test_env.h"
#include "tests/support/test_os.h"

namespace fs = std::filesystem;

namespace {

const LogRecord kEnter{0, 0, 0, u"Enter _tmain() function"};
const LogRecord kExit{0, 0, 0, u"Exit _tmain() function"};

// Copies the program into the working directory, so that its log folder is
// made there too; the copy's path, empty when it could not be made.
std::string CopyProgramHere(const std::string& programPath) {
  const fs::path copy = fs::current_path() / fs::path(programPath).filename();
  std::error_code error;
  fs::copy_file(programPath, copy, fs::copy_options::overwrite_existing, error);
  return error ? std::string() : copy.string();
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
constexpr std::uint64_t kSmallFileSizeLimit = 8192;

TEST(OutsideFaults, AFileSizeLimitFailsTheWriteAndTheRunEndsAsUsual) {
  if (!testos::CanLimitFileSize()) {
    GTEST_SKIP() << "no limit on file size can be set here";
  }
  ScratchDir scratch;
  EXPECT_EQ(testos::RunProgramWithFileSizeLimit(CopyProgramHere(DIGITFORGE_EXE),
                                                kSmallFileSizeLimit),
            "exited 0");
  bool found, bomOk;
  EXPECT_EQ(
      ReadProgramLog(&found, &bomOk),
      (std::vector<LogRecord>{
          kEnter, ErrorRecord(u"WriteFile() function fail", EFBIG), kExit}));
  EXPECT_TRUE(bomOk);
  EXPECT_TRUE(TempDigitFiles().empty());
}

// A limit of one byte lets only the first byte of the log's mark through
// (FF); the run then leaves its log empty, as when nothing reached it, and
// ends as usual.
TEST(OutsideFaults, AOneByteFileSizeLimitLeavesTheLogEmptyNotHalfMarked) {
  if (!testos::CanLimitFileSize()) {
    GTEST_SKIP() << "no limit on file size can be set here";
  }
  ScratchDir scratch;
  EXPECT_EQ(
      testos::RunProgramWithFileSizeLimit(CopyProgramHere(DIGITFORGE_EXE), 1),
      "exited 0");
  bool found, bomOk;
  EXPECT_TRUE(ReadProgramLog(&found, &bomOk).empty());
  EXPECT_TRUE(found);
  EXPECT_EQ(LogSize(), 0u);
  EXPECT_TRUE(TempDigitFiles().empty());
}

// A second run (here one that stops at once, without its arena) started
// while the first computes leaves the first run's log whole and runs
// silently itself, with its usual exit code.
TEST(OutsideFaults, ASecondRunLeavesTheLogOfTheRunningOneWhole) {
  ScratchDir scratch;
  testos::StartedProgram first(CopyProgramHere(DIGITFORGE_EXE));
  ASSERT_TRUE(first.Started());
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
  EXPECT_TRUE(first.Running())
      << "the first run ended before the second one started";
  EXPECT_EQ(first.Wait(), 0);

  bool found, bomOk;
  EXPECT_EQ(ReadProgramLog(&found, &bomOk),
            (std::vector<LogRecord>{kEnter, kExit}));
  EXPECT_TRUE(bomOk);
  EXPECT_TRUE(TempDigitFiles().empty());
}

// Every interruptible file call of the built program refused once with EINTR
// (a signal arriving before the call did anything): an interrupted call is no
// failure of the file, so each is made again, and the run ends as a clean one,
// its result's file deleted. The library is preloaded into the program, so
// this runs only where that works: glibc on Linux, without a sanitizer's
// runtime, which must come first.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerRuntime = true;
#elif defined(__has_feature)
constexpr bool kSanitizerRuntime = __has_feature(address_sanitizer);
#else
constexpr bool kSanitizerRuntime = false;
#endif

TEST(OutsideFaults, InterruptedCallsAreMadeAgainAndTheRunEndsClean) {
#if defined(__linux__) && defined(__GLIBC__) && defined(FAULT_PRELOAD_LIB)
  if (kSanitizerRuntime) {
    GTEST_SKIP() << "a preloaded library cannot come before the sanitizer";
  }
  ScratchDir scratch;
  EXPECT_EQ(testos::RunProgram(
                CopyProgramHere(DIGITFORGE_EXE),
                {"LD_PRELOAD=" FAULT_PRELOAD_LIB, "FAULT_PRELOAD_INTERRUPT=1"}),
            0);
  bool found, bomOk;
  EXPECT_EQ(ReadProgramLog(&found, &bomOk),
            (std::vector<LogRecord>{kEnter, kExit}));
  EXPECT_TRUE(bomOk);
  EXPECT_TRUE(TempDigitFiles().empty());
#else
  GTEST_SKIP() << "calls inside the program cannot be interrupted here";
#endif
}

}  // namespace
