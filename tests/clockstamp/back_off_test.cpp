// When Clockstamp must leave the stamp file alone: a name that is not a plain
// file of its own, a working directory it cannot create in, no local time,
// another process holding the file, and a write that fails. It always exits 0
// and never leaves a wrong or partial stamp.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "clockstamp/clockstamp.h"
#include "stamp_test_support.h"

namespace clockstamp::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

constexpr platform::CalendarTime kTimeAtMinute42{2031, 5,  2,  13,
                                                 9,    42, 17, 250};
constexpr std::string_view kStampOf42 =
    "4\0"
    "2\0"sv;
constexpr std::string_view kEarlierContents = "earlier contents, not a stamp";

// A run that blocks (on a FIFO, say) ends the test process instead of hanging
// the suite.
constexpr unsigned kHangGuardSeconds = 20;

int RunGuardedAgainstHanging() {
  alarm(kHangGuardSeconds);
  const int exitCode = RunClockstamp();
  alarm(0);
  return exitCode;
}

// ---- Names and states the program must not write through
// --------------------------------

void PlantDirectory(const fs::path&) {
  fs::create_directory(kStampName);
  WriteBytes(fs::path(kStampName) / "inside.txt", "inside");
}

void PlantSymlinkToFile(const fs::path&) {
  WriteBytes("target.txt", "target contents");
  fs::create_symlink("target.txt", kStampName);
}

void PlantDanglingSymlink(const fs::path&) {
  fs::create_symlink("created-through-link.txt", kStampName);
}

void PlantHardLink(const fs::path&) {
  WriteBytes("other.txt", "someone else's file");
  fs::create_hard_link("other.txt", kStampName);
}

void PlantFifo(const fs::path&) {
  ASSERT_EQ(mkfifo(kStampName, 0600), 0) << "errno " << errno;
}

// Stops root as well as anyone else: nothing can be created in a directory that
// is gone.
void RemoveWorkingDirectory(const fs::path& dir) { fs::remove(dir); }

void SeedFileAndLoseTheClock(const fs::path&) {
  WriteBytes(kStampName, kEarlierContents);
  MakeLocalTimeUnavailable();
}

struct Hazard {
  const char* name;
  void (*plant)(const fs::path& dir);
};

void PrintTo(const Hazard& hazard, std::ostream* out) { *out << hazard.name; }

class BackOffTest : public ScratchDirTest,
                    public ::testing::WithParamInterface<Hazard> {};

TEST_P(BackOffTest, ExitsZeroAndChangesNothing) {
  FixLocalTime(kTimeAtMinute42);
  GetParam().plant(Dir());
  ASSERT_FALSE(HasFatalFailure());
  const TreeSnapshot before = SnapshotTree(Dir());

  EXPECT_EQ(RunGuardedAgainstHanging(), 0);
  EXPECT_EQ(SnapshotTree(Dir()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Hazards, BackOffTest,
    ::testing::Values(Hazard{"NameIsDirectory", &PlantDirectory},
                      Hazard{"NameIsSymlinkToFile", &PlantSymlinkToFile},
                      Hazard{"NameIsDanglingSymlink", &PlantDanglingSymlink},
                      Hazard{"NameIsSecondHardLink", &PlantHardLink},
                      Hazard{"NameIsFifo", &PlantFifo},
                      Hazard{"WorkingDirectoryRemoved",
                             &RemoveWorkingDirectory},
                      Hazard{"LocalTimeUnavailable", &SeedFileAndLoseTheClock}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Another process holding the file open
// ------------------------------------------------

enum class HolderLock { none, exclusiveFlock };

// A child process that opens the stamp file with the given flags (and takes the
// same flock a Clockstamp takes, if asked) and keeps it until released. Only
// async-signal-safe calls run in the child.
class FileHolder {
 public:
  explicit FileHolder(int openFlags, HolderLock lock = HolderLock::none) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      const int fd = open(kStampName, openFlags | O_CLOEXEC);
      const bool locked =
          lock == HolderLock::none || (fd >= 0 && flock(fd, LOCK_EX) == 0);
      const char opened = fd >= 0 && locked ? 'y' : 'n';
      [[maybe_unused]] const ssize_t told = write(ready[1], &opened, 1);
      char ignored;
      [[maybe_unused]] const ssize_t released = read(release[0], &ignored, 1);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    releaseFd_ = release[1];
    char opened = 'n';
    holding_ = pid_ > 0 && read(ready[0], &opened, 1) == 1 && opened == 'y';
    close(ready[0]);
  }

  ~FileHolder() { Release(); }

  bool Holding() const { return holding_; }

  // Lets the child close the file and exit, and waits for it.
  void Release() {
    if (releaseFd_ >= 0) close(releaseFd_);
    releaseFd_ = -1;
    if (pid_ > 0) {
      EXPECT_EQ(WaitForStatus(pid_), "exited 0");
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int releaseFd_ = -1;
  bool holding_ = false;
};

struct HolderCase {
  const char* name;
  int openFlags;
};

void PrintTo(const HolderCase& holder, std::ostream* out) {
  *out << holder.name;
}

class HeldFileTest : public ScratchDirTest,
                     public ::testing::WithParamInterface<HolderCase> {};

TEST_P(HeldFileTest, IsLeftAsItWasUntilTheOtherProcessLetsGo) {
  FixLocalTime(kTimeAtMinute42);
  WriteBytes(kStampName, kEarlierContents);

  FileHolder holder(GetParam().openFlags);
  ASSERT_TRUE(holder.Holding());
  EXPECT_EQ(RunClockstamp(), 0);
  EXPECT_EQ(ReadBytes(kStampName), kEarlierContents);

  // The same run succeeds once the holder is gone: it was the holder that made
  // it back off.
  holder.Release();
  EXPECT_EQ(RunClockstamp(), 0);
  EXPECT_EQ(ReadBytes(kStampName), kStampOf42);
}

INSTANTIATE_TEST_SUITE_P(
    OpenModes, HeldFileTest,
    ::testing::Values(
        HolderCase{"WriteOnly", O_WRONLY}, HolderCase{"ReadWrite", O_RDWR},
        HolderCase{"Append", O_WRONLY | O_APPEND},
        // Stricter than required: a reader alone also keeps the file unchanged.
        HolderCase{"ReadOnly", O_RDONLY}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Without a lease
// ------------------------------------------------------------------------

// The kernel refuses a write lease to a process that neither owns the file nor
// has CAP_LEASE. As root the test sets that up by running Clockstamp as another
// user on a file root owns.
constexpr uid_t kOtherUser = 65534;

struct LeaselessCase {
  const char* name;
  int holderFlags;  // -1: no holder
  HolderLock holderLock;
  bool stamped;
};

void PrintTo(const LeaselessCase& c, std::ostream* out) { *out << c.name; }

class LeaselessTest : public ScratchDirTest,
                      public ::testing::WithParamInterface<LeaselessCase> {};

// Runs Clockstamp in a child that has dropped root for kOtherUser.
std::string RunAsOtherUser() {
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 ||
        setuid(kOtherUser) != 0) {
      _exit(98);
    }
    _exit(RunClockstamp());
  }
  return child > 0 ? WaitForStatus(child) : "fork failed";
}

TEST_P(LeaselessTest, FallsBackOnTheFlock) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to run the program as a non-owner";
  FixLocalTime(kTimeAtMinute42);
  WriteBytes(kStampName, kEarlierContents);
  ASSERT_EQ(chmod(Dir().c_str(), 0777), 0);
  ASSERT_EQ(chmod(kStampName, 0666), 0);

  std::optional<FileHolder> holder;
  if (GetParam().holderFlags >= 0) {
    holder.emplace(GetParam().holderFlags, GetParam().holderLock);
    ASSERT_TRUE(holder->Holding());
  }
  EXPECT_EQ(RunAsOtherUser(), "exited 0");
  EXPECT_EQ(ReadBytes(kStampName),
            GetParam().stamped ? kStampOf42 : kEarlierContents);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, LeaselessTest,
    ::testing::Values(LeaselessCase{"NoHolder", -1, HolderLock::none, true},
                      // Another Clockstamp (or anything taking the same flock)
                      // still keeps it out.
                      LeaselessCase{"FlockHolder", O_WRONLY,
                                    HolderLock::exclusiveFlock, false},
                      // The known gap: without a lease a writer that takes no
                      // lock goes unnoticed.
                      LeaselessCase{"PlainWriterUndetected", O_WRONLY,
                                    HolderLock::none, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A write that fails
// ---------------------------------------------------------------------

// A file-size limit stops the write of "42" at once (limit 0) or after "4"
// (limit 2). The process must not die of it, and the file must keep what it
// held: a previous minute is never lost, and "4" alone, a valid stamp of the
// wrong minute, is never left.
struct FailedWriteCase {
  const char* name;
  rlim_t fileSizeLimit;
  std::string_view previous;
};

void PrintTo(const FailedWriteCase& c, std::ostream* out) { *out << c.name; }

class FailedWriteTest : public ScratchDirTest,
                        public ::testing::WithParamInterface<FailedWriteCase> {
};

TEST_P(FailedWriteTest, LeavesTheFileAsItWas) {
  FixLocalTime(kTimeAtMinute42);
  WriteBytes(kStampName, GetParam().previous);

  const pid_t child = fork();
  if (child == 0) {
    // The signal of an exceeded limit as a fresh process gets it: it ends the
    // process unless the program itself sees to it.
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{GetParam().fileSizeLimit, GetParam().fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(99);
    _exit(RunClockstamp());
  }
  ASSERT_GT(child, 0);
  EXPECT_EQ(WaitForStatus(child), "exited 0");
  EXPECT_EQ(ReadBytes(kStampName), GetParam().previous);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FailedWriteTest,
    ::testing::Values(
        FailedWriteCase{"NothingFitsOverText", 0, kEarlierContents},
        FailedWriteCase{"NothingFitsOverAMinute", 0,
                        "5\0"
                        "9\0"sv},
        FailedWriteCase{"OneUnitFitsOverText", 2, kEarlierContents},
        FailedWriteCase{"OneUnitFitsOverAShorterMinute", 2, "7\0"sv}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace clockstamp::test
