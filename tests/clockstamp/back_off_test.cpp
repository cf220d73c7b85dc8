// When Clockstamp must leave the stamp file alone: a name that is not a plain
// file of its own, a working directory it cannot create in, no local time,
// another process holding the file, and a write that fails. It always exits 0
// and never leaves a wrong or partial stamp.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "clockstamp/clockstamp.h"
#include "stamp_test_support.h"
#include "tests/support/test_os.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

constexpr LocalCalendarTime kTimeAtMinute42{2031, 5, 2, 13, 9, 42, 17, 250};
constexpr std::string_view kStampOf42 =
    "4\0"
    "2\0"sv;
constexpr std::string_view kEarlierContents = "earlier contents, not a stamp";

// A run that blocks (on a FIFO, say) ends the test process instead of hanging
// the suite.
constexpr std::chrono::seconds kHangGuard{20};

int RunGuardedAgainstHanging() {
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!ended.wait_for(lock, kHangGuard, [&] { return finished; })) {
      std::fputs("Clockstamp hung; the test process ends\n", stderr);
      std::_Exit(1);
    }
  });
  const int exitCode = RunClockstamp();
  {
    const std::lock_guard<std::mutex> lock(mutex);
    finished = true;
  }
  ended.notify_one();
  guard.join();
  return exitCode;
}

constexpr char kNoLinks[] =
    "no symbolic link can be planted that this build's file calls would "
    "honour";

// ---- Names and states the program must not write through

void PlantDirectory(const fs::path&) {
  fs::create_directory(kStampName);
  WriteBytes(fs::path(kStampName) / "inside.txt", "inside");
}

void PlantSymlinkToFile(const fs::path&) {
  if (!testos::CanPlantSymbolicLinks()) GTEST_SKIP() << kNoLinks;
  WriteBytes("target.txt", "target contents");
  fs::create_symlink("target.txt", kStampName);
}

void PlantDanglingSymlink(const fs::path&) {
  if (!testos::CanPlantSymbolicLinks()) GTEST_SKIP() << kNoLinks;
  fs::create_symlink("created-through-link.txt", kStampName);
}

void PlantHardLink(const fs::path&) {
  WriteBytes("other.txt", "someone else's file");
  fs::create_hard_link("other.txt", kStampName);
}

void PlantFifo(const fs::path&) {
  if (!testos::MakeFifo(kStampName)) {
    GTEST_SKIP() << "no FIFO can be made here";
  }
}

// Stops root as well as anyone else: nothing can be created in a directory that
// is gone.
void RemoveWorkingDirectory(const fs::path& dir) {
  std::error_code error;
  if (!fs::remove(dir, error)) {
    GTEST_SKIP() << "the system keeps the current directory from being "
                    "removed: "
                 << error.message();
  }
}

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
  if (IsSkipped()) return;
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

// ---- The open handle's own account of the file

// Reparse points and second names cannot be planted everywhere the tests run
// (Wine follows host links instead of opening them), so these cases change
// what the handle reports, after the open, before the file is judged: the
// refusal must rest on that, not on anything looked up by name.
struct IdentityCase {
  const char* name;
  StampFileIdentityFilter filter;
  bool stamped;
};

void PrintTo(const IdentityCase& c, std::ostream* out) { *out << c.name; }

class HandleIdentityTest : public ScratchDirTest,
                           public ::testing::WithParamInterface<IdentityCase> {
 protected:
  void TearDown() override {
    SetStampFileIdentityFilterForTesting(nullptr);
    ScratchDirTest::TearDown();
  }
};

TEST_P(HandleIdentityTest, OnlyAPlainFileWithOneNameIsStamped) {
  FixLocalTime(kTimeAtMinute42);
  WriteBytes(kStampName, kEarlierContents);
  SetStampFileIdentityFilterForTesting(GetParam().filter);
  EXPECT_EQ(RunClockstamp(), 0);
  EXPECT_EQ(ReadBytes(kStampName),
            GetParam().stamped ? kStampOf42 : kEarlierContents);
}

INSTANTIATE_TEST_SUITE_P(
    Handles, HandleIdentityTest,
    ::testing::Values(IdentityCase{"AsOpened", [](StampFileIdentity&) {}, true},
                      IdentityCase{"ReparsePoint",
                                   [](StampFileIdentity& identity) {
                                     identity.kind =
                                         StampFileKind::kLinkOrReparsePoint;
                                   },
                                   false},
                      IdentityCase{"SecondName",
                                   [](StampFileIdentity& identity) {
                                     identity.links = 2;
                                   },
                                   false},
                      IdentityCase{"Directory",
                                   [](StampFileIdentity& identity) {
                                     identity.kind = StampFileKind::kDirectory;
                                   },
                                   false},
                      IdentityCase{"Device",
                                   [](StampFileIdentity& identity) {
                                     identity.kind = StampFileKind::kOther;
                                   },
                                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Another process holding the file open

struct HolderCase {
  const char* name;
  testos::HoldMode mode;
};

void PrintTo(const HolderCase& holder, std::ostream* out) {
  *out << holder.name;
}

class HeldFileTest : public ScratchDirTest,
                     public ::testing::WithParamInterface<HolderCase> {};

TEST_P(HeldFileTest, IsLeftAsItWasUntilTheOtherProcessLetsGo) {
  FixLocalTime(kTimeAtMinute42);
  WriteBytes(kStampName, kEarlierContents);

  testos::FileHolder holder(FILE_HOLDER_EXE, kStampName, GetParam().mode);
  ASSERT_TRUE(holder.Holding());
  EXPECT_EQ(RunClockstamp(), 0);
  EXPECT_EQ(ReadBytes(kStampName), kEarlierContents);

  // The same run succeeds once the holder is gone: it was the holder that made
  // it back off.
  EXPECT_EQ(holder.Release(), 0);
  EXPECT_EQ(RunClockstamp(), 0);
  EXPECT_EQ(ReadBytes(kStampName), kStampOf42);
}

INSTANTIATE_TEST_SUITE_P(
    OpenModes, HeldFileTest,
    ::testing::Values(
        HolderCase{"WriteOnly", testos::HoldMode::kWriteOnly},
        HolderCase{"ReadWrite", testos::HoldMode::kReadWrite},
        HolderCase{"Append", testos::HoldMode::kAppend},
        // A reader that lets others only read keeps the file unchanged too.
        HolderCase{"ReadOnly", testos::HoldMode::kReadOnly}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Without a lease

// The kernel refuses a write lease to a process that neither owns the file nor
// has CAP_LEASE. As root the test sets that up by running Clockstamp as another
// user on a file root owns.
enum class Holder { kNone, kPlainWriter, kStampLockWriter };

struct LeaselessCase {
  const char* name;
  Holder holder;
  bool stamped;
};

void PrintTo(const LeaselessCase& c, std::ostream* out) { *out << c.name; }

class LeaselessTest : public ScratchDirTest,
                      public ::testing::WithParamInterface<LeaselessCase> {};

TEST_P(LeaselessTest, FallsBackOnTheFlock) {
  if (!testos::CanRunAsOtherUser()) {
    GTEST_SKIP() << "needs a POSIX system and root to run the program as a "
                    "user that does not own the file";
  }
  FixLocalTime(kTimeAtMinute42);
  WriteBytes(kStampName, kEarlierContents);
  fs::permissions(Dir(), fs::perms::all);
  fs::permissions(kStampName,
                  fs::perms::owner_read | fs::perms::owner_write |
                      fs::perms::group_read | fs::perms::group_write |
                      fs::perms::others_read | fs::perms::others_write);

  std::optional<testos::FileHolder> holder;
  if (GetParam().holder != Holder::kNone) {
    holder.emplace(FILE_HOLDER_EXE, kStampName, testos::HoldMode::kWriteOnly,
                   GetParam().holder == Holder::kStampLockWriter);
    ASSERT_TRUE(holder->Holding());
  }
  EXPECT_EQ(testos::RunInChildAsOtherUser(&RunClockstamp), "exited 0");
  EXPECT_EQ(ReadBytes(kStampName),
            GetParam().stamped ? kStampOf42 : kEarlierContents);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, LeaselessTest,
    ::testing::Values(
        LeaselessCase{"NoHolder", Holder::kNone, true},
        // Another Clockstamp (or anything taking the same flock)
        // still keeps it out.
        LeaselessCase{"FlockHolder", Holder::kStampLockWriter, false},
        // The known gap: without a lease a writer that takes no
        // lock goes unnoticed.
        LeaselessCase{"PlainWriterUndetected", Holder::kPlainWriter, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A write that fails

// A file-size limit stops the write of "42" (or "7") at once (limit 0) or
// after "4" (limit 2). The process must not die of it, and the file must keep
// what it held: a previous minute is never lost, and "4" alone, a valid stamp
// of the wrong minute, is never left.
struct FailedWriteCase {
  const char* name;
  std::uint64_t fileSizeLimit;
  std::string_view previous;
  std::uint16_t minute = 42;
};

void PrintTo(const FailedWriteCase& c, std::ostream* out) { *out << c.name; }

class FailedWriteTest : public ScratchDirTest,
                        public ::testing::WithParamInterface<FailedWriteCase> {
};

TEST_P(FailedWriteTest, LeavesTheFileAsItWas) {
  if (!testos::CanLimitFileSize()) {
    GTEST_SKIP() << "no limit on file size can cut a write short here";
  }
  LocalCalendarTime time = kTimeAtMinute42;
  time.minute = GetParam().minute;
  FixLocalTime(time);
  WriteBytes(kStampName, GetParam().previous);

  EXPECT_EQ(testos::RunInChildWithFileSizeLimit(&RunClockstamp,
                                                GetParam().fileSizeLimit),
            "exited 0");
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
        FailedWriteCase{"OneUnitFitsOverAShorterMinute", 2, "7\0"sv},
        // A shorter minute goes into the emptied file: that must not happen
        // when the minute cannot be written after it.
        FailedWriteCase{"NothingFitsBeforeAShorterMinute", 0,
                        "5\0"
                        "9\0"sv,
                        7}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
