// The diagnostic log: file place and name, exact record bytes, the fallback
// folder, the safe creation of the file and the states of a failed opening.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "diagnostics/diag_log.h"
#include "tests/support/fault_platform.h"
#include "tests/support/test_env.h"
#include "tests/support/test_os.h"

namespace fs = std::filesystem;

namespace {

// Each test runs in its own scratch directory with the program's path fixed
// inside it, so "beside the program" is <scratch>/log.
class DiagLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FaultReset();
    FaultFixProgramPath(ProgramPathIn(scratch_));
    FixWeekday(3);
  }
  void TearDown() override {
    CloseDiagLog();
    FaultReset();
  }
  static void FixWeekday(std::uint16_t day) {
    PlatLocalTime time{};
    time.year = 2026;
    time.dayOfWeek = day;
    FaultFixLocalTime(time);
  }
  // The little-endian bytes of a UTF-16 text.
  static std::string Bytes(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
    }
    return out;
  }

  ScratchDir scratch_;
};

TEST_F(DiagLogTest, WritesMarkAndRecordsByteForByte) {
  OpenDiagLog();
  EXPECT_EQ(DiagLogOpenStatus(), LogOpenStatus::kOpen);
  EXPECT_TRUE(DiagLogOpenError().empty());
  WriteLogRecord(u"ReadFile() function fail", 5, 1);
  WriteLogRecord(u"Enter _tmain() function", 0, 0);
  CloseDiagLog();

  const std::string expected =
      std::string("\xFF\xFE") +
      Bytes(
          u"Com info code:0x5,Api info code:0x0,External info code:0x1,"
          u"External information:\r\nReadFile() function fail\r\n\r\n") +
      std::string(2, '\0') +
      Bytes(
          u"Com info code:0x0,Api info code:0x0,External info code:0x0,"
          u"External information:\r\nEnter _tmain() function\r\n\r\n") +
      std::string(2, '\0');
  EXPECT_EQ(ReadWholeFile("log/Digitforge-3.log"), expected);
}

TEST_F(DiagLogTest, PrintsCodesInUpperCaseHexWithoutLeadingZeros) {
  OpenDiagLog();
  WriteLogRecord(u"m", 0xABC0, 0x50);
  CloseDiagLog();
  bool bomOk;
  const auto records =
      ParseLogBytes(ReadWholeFile("log/Digitforge-3.log"), &bomOk);
  EXPECT_TRUE(bomOk);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], (LogRecord{0xABC0, 0, 0x50, u"m"}));
}

TEST_F(DiagLogTest, NamesTheFileAfterTheWeekday) {
  for (std::uint16_t day = 0; day <= 6; ++day) {
    FixWeekday(day);
    OpenDiagLog();
    CloseDiagLog();
    const std::string name = "log/Digitforge-" + std::to_string(day) + ".log";
    EXPECT_EQ(ReadWholeFile(name), "\xFF\xFE") << name;
  }
}

TEST_F(DiagLogTest, ASecondStartOnTheSameWeekdayEmptiesTheFile) {
  OpenDiagLog();
  WriteLogRecord(u"first run", 0, 1);
  CloseDiagLog();
  OpenDiagLog();
  CloseDiagLog();
  EXPECT_EQ(ReadWholeFile("log/Digitforge-3.log"), "\xFF\xFE");
}

TEST_F(DiagLogTest, UsesAnExistingFolderAsItIs) {
  fs::create_directory("log");
  std::ofstream("log/keep.txt") << "kept";
  OpenDiagLog();
  CloseDiagLog();
  EXPECT_EQ(ReadWholeFile("log/keep.txt"), "kept");
  EXPECT_EQ(ReadWholeFile("log/Digitforge-3.log"), "\xFF\xFE");
}

TEST_F(DiagLogTest, FallsBackToTheStartingDirectoryWhenTheFolderIsAFile) {
  std::ofstream("log") << "not a folder";
  const fs::path start = fs::current_path();
  OpenDiagLog();
  WriteLogRecord(u"here", 0, 1);
  CloseDiagLog();
  EXPECT_EQ(fs::current_path(), start);
  EXPECT_EQ(ReadWholeFile("log"), "not a folder");
  bool bomOk;
  const auto records = ParseLogBytes(ReadWholeFile("Digitforge-3.log"), &bomOk);
  EXPECT_TRUE(bomOk);
  EXPECT_EQ(records, std::vector<LogRecord>{ErrorRecord(u"here")});
}

TEST_F(DiagLogTest, FallsBackWhenTheFolderCannotBeMade) {
  FaultFailNth(FaultCall::kCreateDirectory, 1, 13);
  const fs::path start = fs::current_path();
  OpenDiagLog();
  CloseDiagLog();
  EXPECT_EQ(fs::current_path(), start);
  EXPECT_FALSE(fs::exists("log"));
  EXPECT_EQ(ReadWholeFile("Digitforge-3.log"), "\xFF\xFE");
}

// The temporary digit files are made relative to the working directory, so
// opening the log must leave it where it was, even when its path is longer
// than any fixed buffer for it.
TEST_F(DiagLogTest, LeavesALongWorkingDirectoryWhereItWas) {
  fs::path deep = fs::current_path();
  for (int level = 0; level < 6; ++level) deep /= std::string(100, 'd');
  fs::create_directories(deep);
  std::error_code error;
  fs::current_path(deep, error);
  if (error || fs::current_path(error) != deep) {
    fs::current_path(scratch_.path());
    GTEST_SKIP() << "the system keeps no working directory this long";
  }
  OpenDiagLog();
  WriteLogRecord(u"here", 0, 1);
  CloseDiagLog();
  EXPECT_EQ(fs::current_path(), deep);
  fs::current_path(scratch_.path());
  EXPECT_EQ(FrameLogRecords(scratch_),
            std::vector<LogRecord>{ErrorRecord(u"here")});
}

TEST_F(DiagLogTest, FallsBackWhenTheProgramPathIsUnknown) {
  FaultFailNth(FaultCall::kGetProgramPath, 1, 2);
  OpenDiagLog();
  CloseDiagLog();
  EXPECT_FALSE(fs::exists("log"));
  EXPECT_EQ(ReadWholeFile("Digitforge-3.log"), "\xFF\xFE");
}

// A run holds the day's log while it runs. A second run started meanwhile
// finds it held and stays silent, as if the log could not be opened, instead
// of emptying it and writing over the first run's records. Here the first
// run's hold is taken through the backend, as another process would.
TEST_F(DiagLogTest, ASecondRunLeavesTheLogOfTheRunThatHoldsItAlone) {
  OpenDiagLog();
  WriteLogRecord(u"first run", 0, 1);
  CloseDiagLog();
  const std::string firstRun = ReadWholeFile("log/Digitforge-3.log");
  const PlatFile held = PlatformNative().openFile(
      u"log/Digitforge-3.log", PlatCreate::kExisting, PlatShare::kReadWrite);
  ASSERT_NE(held, kInvalidFile);
  ASSERT_TRUE(PlatformNative().holdExclusive(held));

  OpenDiagLog();
  EXPECT_EQ(DiagLogOpenStatus(), LogOpenStatus::kCreateFailed);
  EXPECT_EQ(DiagLogOpenError().rfind(u"CreateFile failed LastErrorCode=", 0),
            0u);
  EXPECT_EQ(DiagLogFile(), kInvalidFile);
  WriteLogRecord(u"second run", 0, 1);
  CloseDiagLog();
  EXPECT_EQ(ReadWholeFile("log/Digitforge-3.log"), firstRun);

  // Once the first run has closed it, the next run empties it as usual.
  PlatformNative().close(held);
  OpenDiagLog();
  EXPECT_EQ(DiagLogOpenStatus(), LogOpenStatus::kOpen);
  CloseDiagLog();
  EXPECT_EQ(ReadWholeFile("log/Digitforge-3.log"), "\xFF\xFE");
}

// A name planted under the log's name, a symbolic or a hard link, must not
// let the program empty or write the file it leads to.
TEST_F(DiagLogTest, RefusesALinkPlantedUnderTheLogName) {
  const struct {
    const char* kind;
    void (*plant)(const fs::path& target, const fs::path& link);
  } links[] = {
      {"symbolic link",
       [](const fs::path& target, const fs::path& link) {
         fs::create_symlink(fs::absolute(target), link);
       }},
      {"hard link",
       [](const fs::path& target, const fs::path& link) {
         fs::create_hard_link(target, link);
       }},
  };
  fs::create_directory("log");
  for (const auto& link : links) {
    SCOPED_TRACE(link.kind);
    if (link.plant == links[0].plant && !testos::CanPlantSymbolicLinks()) {
      std::cout << "[ skipped ] no symbolic link can be planted that this "
                   "build's file calls would honour\n";
      continue;
    }
    std::ofstream("victim.txt") << "precious";
    link.plant("victim.txt", "log/Digitforge-3.log");
    OpenDiagLog();
    WriteLogRecord(u"lost", 0, 1);
    CloseDiagLog();
    EXPECT_EQ(ReadWholeFile("victim.txt"), "precious");
    EXPECT_EQ(DiagLogOpenStatus(), LogOpenStatus::kCreateFailed);
    fs::remove("log/Digitforge-3.log");
    fs::remove("victim.txt");
  }
}

// Nothing is made through a name planted there either: a dangling symbolic
// link's target stays missing, and a directory stays an empty directory.
TEST_F(DiagLogTest, MakesNothingThroughADanglingLinkOrADirectoryThere) {
  fs::create_directory("log");
  const fs::path logName = "log/Digitforge-3.log";
  if (testos::CanPlantSymbolicLinks()) {
    fs::create_symlink(fs::absolute("missing.txt"), logName);
    OpenDiagLog();
    WriteLogRecord(u"lost", 0, 1);
    CloseDiagLog();
    EXPECT_FALSE(fs::exists("missing.txt"));
    EXPECT_EQ(DiagLogOpenStatus(), LogOpenStatus::kCreateFailed);
    fs::remove(logName);
  } else {
    std::cout << "[ skipped ] no symbolic link can be planted that this "
                 "build's file calls would honour\n";
  }
  fs::create_directory(logName);
  OpenDiagLog();
  WriteLogRecord(u"lost", 0, 1);
  CloseDiagLog();
  EXPECT_TRUE(fs::is_directory(logName));
  EXPECT_TRUE(fs::is_empty(logName));
  EXPECT_EQ(DiagLogOpenStatus(), LogOpenStatus::kCreateFailed);
}

// The codes a failed hold leaves: another open file holds the log, or the
// file system gives no locks at all (no lock service, locks refused, a file
// that cannot be locked).
#ifdef _WIN32
// ERROR_LOCK_VIOLATION; ERROR_INVALID_FUNCTION and ERROR_NOT_SUPPORTED.
constexpr std::uint32_t kHeldByAnother = 33;
constexpr std::uint32_t kNoLocksHere[] = {1, 50};
#else
constexpr std::uint32_t kHeldByAnother = EWOULDBLOCK;
constexpr std::uint32_t kNoLocksHere[] = {ENOLCK, EOPNOTSUPP, EINVAL};
#endif

// Only a hold that another run has keeps this run silent. A file system that
// cannot lock at all gets the run's log all the same, without the hold.
TEST_F(DiagLogTest, OnlyAnotherRunsHoldKeepsTheRunSilent) {
  for (const std::uint32_t code : kNoLocksHere) {
    SCOPED_TRACE(code);
    FaultFailNth(FaultCall::kHoldExclusive, 1, code);
    OpenDiagLog();
    EXPECT_EQ(DiagLogOpenStatus(), LogOpenStatus::kOpen);
    WriteLogRecord(u"logged", 0, 1);
    CloseDiagLog();
    bool bomOk = false;
    EXPECT_EQ(ParseLogBytes(ReadWholeFile("log/Digitforge-3.log"), &bomOk),
              std::vector<LogRecord>{ErrorRecord(u"logged")});
    EXPECT_TRUE(bomOk);
  }

  OpenDiagLog();
  WriteLogRecord(u"earlier run", 0, 1);
  CloseDiagLog();
  const std::string earlier = ReadWholeFile("log/Digitforge-3.log");
  FaultFailNth(FaultCall::kHoldExclusive, 1, kHeldByAnother);
  OpenDiagLog();
  EXPECT_EQ(DiagLogOpenStatus(), LogOpenStatus::kCreateFailed);
  EXPECT_EQ(Utf8(DiagLogOpenError()), "CreateFile failed LastErrorCode=" +
                                          std::to_string(kHeldByAnother));
  WriteLogRecord(u"lost", 0, 1);
  CloseDiagLog();
  EXPECT_EQ(ReadWholeFile("log/Digitforge-3.log"), earlier);
}

// What is left under the log's name after a run whose cut was refused.
enum class UncutEnd : std::uint8_t {
  kReplaced,
  kOldLogKept,
  kNoLog,
  kNewFileLeftToItsHolder,  // another run took the new file first
};

struct UncutLogCase {
  const char* name;
  FaultCall alsoFails;  // the call that fails besides the cut; kCount: none
  std::uint32_t nth;    // which call of that kind
  std::uint32_t error;
  UncutEnd end;
};

// A log whose file system will not cut it is replaced by a new file under
// its name: the old records never stay in front of the new ones, or behind
// them. When the replacement cannot be made the run is silent, and the old
// log is left whole, or gone when only the new file could not be made; a new
// file that another run holds first is left to that run.
TEST_F(DiagLogTest, ALogThatCannotBeCutIsReplacedOrTheRunIsSilent) {
  const UncutLogCase cases[] = {
      {"replaced", FaultCall::kCount, 0, 0, UncutEnd::kReplaced},
      {"the old name cannot be deleted", FaultCall::kDeleteFile, 1, 13,
       UncutEnd::kOldLogKept},
      {"no new file can be made", FaultCall::kOpenFile, 2, 13,
       UncutEnd::kNoLog},
      {"the new file is held by another run", FaultCall::kHoldExclusive, 2,
       kHeldByAnother, UncutEnd::kNewFileLeftToItsHolder},
  };
  for (const UncutLogCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenDiagLog();
    WriteLogRecord(u"earlier run", 0, 1);
    CloseDiagLog();
    const std::string earlier = ReadWholeFile("log/Digitforge-3.log");

    FaultFailNth(FaultCall::kSetFileSize, 1, 1);  // EPERM; any code will do
    if (c.alsoFails != FaultCall::kCount) {
      FaultFailNth(c.alsoFails, c.nth, c.error);
    }
    OpenDiagLog();
    WriteLogRecord(u"this run", 0, 1);
    CloseDiagLog();
    bool bomOk = false;
    switch (c.end) {
      case UncutEnd::kReplaced:
        EXPECT_EQ(DiagLogOpenStatus(), LogOpenStatus::kOpen);
        EXPECT_EQ(ParseLogBytes(ReadWholeFile("log/Digitforge-3.log"), &bomOk),
                  std::vector<LogRecord>{ErrorRecord(u"this run")});
        EXPECT_TRUE(bomOk);
        break;
      case UncutEnd::kOldLogKept:
      case UncutEnd::kNoLog:
      case UncutEnd::kNewFileLeftToItsHolder:
        EXPECT_EQ(DiagLogOpenStatus(), LogOpenStatus::kCreateFailed);
        EXPECT_EQ(Utf8(DiagLogOpenError()),
                  "CreateFile failed LastErrorCode=" + std::to_string(c.error));
        if (c.end == UncutEnd::kOldLogKept) {
          EXPECT_EQ(ReadWholeFile("log/Digitforge-3.log"), earlier);
        } else if (c.end == UncutEnd::kNoLog) {
          EXPECT_FALSE(fs::exists("log/Digitforge-3.log"));
        } else {  // the other run's to write; this one wrote nothing there
          EXPECT_TRUE(fs::exists("log/Digitforge-3.log"));
          EXPECT_EQ(ReadWholeFile("log/Digitforge-3.log"), "");
        }
        break;
    }
    FaultReset();
    FaultFixProgramPath(ProgramPathIn(scratch_));
    FixWeekday(3);
  }
}

struct OpenFailureCase {
  FaultCall call;
  bool shortWrite;
  LogOpenStatus status;
  const char16_t* text;
};

// Every way the opening can fail leaves the reason behind and the run silent:
// no record reaches the file, and neither does any of its mark, even one
// whose first byte got through (a file-size limit of one byte): the log is
// then as empty as one that nothing reached.
TEST_F(DiagLogTest, AFailedOpeningIsRememberedAndLeavesRecordsSilent) {
  const OpenFailureCase cases[] = {
      {FaultCall::kOpenFile, false, LogOpenStatus::kCreateFailed,
       u"CreateFile failed LastErrorCode=13"},
      {FaultCall::kIsSoleRegularFile, false, LogOpenStatus::kCreateFailed,
       u"CreateFile failed LastErrorCode=13"},
      {FaultCall::kFileSize, false, LogOpenStatus::kSizeFailed,
       u"GetFileSize failed LastErrorCode=13"},
      {FaultCall::kWrite, false, LogOpenStatus::kMarkFailed,
       u"WriteFile failed LastErrorCode=13"},
      {FaultCall::kWrite, true, LogOpenStatus::kMarkFailed,
       u"WriteFile failed LastErrorCode=13"},
  };
  for (const OpenFailureCase& c : cases) {
    SCOPED_TRACE(Utf8(c.text) + (c.shortWrite ? " (short)" : ""));
    if (c.shortWrite) {
      FaultShortNth(c.call, 1, 1, 13);
    } else {
      FaultFailNth(c.call, 1, 13);
    }
    OpenDiagLog();
    EXPECT_EQ(DiagLogOpenStatus(), c.status);
    EXPECT_EQ(DiagLogOpenError(), Text16(c.text));
    EXPECT_EQ(DiagLogFile(), kInvalidFile);
    WriteLogRecord(u"lost", 0, 1);
    CloseDiagLog();
    EXPECT_EQ(ReadWholeFile("log/Digitforge-3.log"), "");
    FaultReset();
    FaultFixProgramPath(ProgramPathIn(scratch_));
    FixWeekday(3);
  }
}

// The weekday names the log. A clock that cannot tell the local time leaves
// no name to open: the run is silent and no file is made under a name made
// of whatever the time record held.
TEST_F(DiagLogTest, AClockThatCannotTellTheWeekdayLeavesTheRunSilent) {
  FaultFailLocalTime(75);  // EOVERFLOW's number on Linux; any code will do
  OpenDiagLog();
  EXPECT_EQ(DiagLogOpenStatus(), LogOpenStatus::kNotNamed);
  EXPECT_EQ(DiagLogOpenError(),
            Text16(u"GetLocalTime failed LastErrorCode=75"));
  EXPECT_EQ(DiagLogFile(), kInvalidFile);
  WriteLogRecord(u"lost", 0, 1);
  CloseDiagLog();
  EXPECT_FALSE(fs::exists("log"));
  EXPECT_TRUE(fs::is_empty(fs::current_path()));
}

TEST_F(DiagLogTest, RecordsAfterAFailedCreationGoNowhere) {
  FaultFailNth(FaultCall::kOpenFile, 1, 13);
  OpenDiagLog();
  WriteLogRecord(u"nowhere", 0, 1);
  CloseDiagLog();
  EXPECT_FALSE(fs::exists("log/Digitforge-3.log"));
  EXPECT_FALSE(fs::exists("Digitforge-3.log"));
}

}  // namespace
