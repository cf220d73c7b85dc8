// Shared test helpers: scratch directories, reading the diagnostic log back,
// and a fixture that starts Digitforge's frame (log and pool) inside one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics/diag_log.h"
#include "storage/work_pool.h"
#include "tests/support/fault_platform.h"

// A fresh directory under the system's temporary folder, current for the
// object's life and removed with everything in it afterwards.
//
// A death test's child that starts the test program anew (on Windows, which
// cannot fork) runs the test from its beginning. Its scratch directories are
// then its parent's innermost one, emptied rather than removed at their end:
// what the child leaves when it dies is where the parent looks for it, and
// the parent removes it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
  bool adopted_ = false;      // the parent's directory, used by a child
  std::string outerScratch_;  // the scratch published before this one
};

// Makes a new directory named prefix + a random number under the system's
// temporary folder; empty when none could be made.
std::filesystem::path MakeScratchDirectory(const std::string& prefix);

// The program's path as StartFrame fixes it: a file "Digitforge" in the
// scratch directory, so "beside the program" is the scratch directory.
std::string ProgramPathIn(const ScratchDir& scratch);

// Names of the "Temp*.by" files in the current directory.
std::vector<std::string> TempDigitFiles();
// Whole content of a file, empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
std::string Utf8(std::u16string_view text);

struct LogRecord {
  std::uint32_t comCode;
  std::uint32_t apiCode;
  std::uint32_t externalCode;
  std::u16string message;
  bool operator==(const LogRecord&) const = default;
};
void PrintTo(const LogRecord& record, std::ostream* out);

// Parses a log file: *bomOk tells whether it starts with FF FE; records that
// do not follow the record format make the test fail.
std::vector<LogRecord> ParseLogBytes(const std::string& bytes, bool* bomOk);

// An error record as the program writes it (externalCode 1).
LogRecord ErrorRecord(std::u16string message, std::uint32_t comCode = 0);

// Opens the log in <scratch>/log (the program's path and the weekday, 3, are
// fixed) and reserves the pool; StopFrame undoes both.
void StartFrame(const ScratchDir& scratch);
void StopFrame();
// The records of the log StartFrame opened in that scratch directory.
std::vector<LogRecord> FrameLogRecords(const ScratchDir& scratch);

// Starts the log (in <scratch>/log, weekday fixed to 3) and the pool in a
// scratch directory; at the end checks that no slot is still taken and no
// temporary digit file is left, then shuts both down.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The records written so far.
  std::vector<LogRecord> Records() const;
  std::vector<std::u16string> Messages() const;
  // The records after the first `before` ones.
  std::vector<LogRecord> RecordsSince(std::size_t before) const;

  static std::uint32_t SmallSlotsInUse();
  static std::uint32_t LargeSlotsInUse();

  ScratchDir* scratch_ = nullptr;
};

// Copies the program file into the current directory and runs that copy there
// with the extra environment entries ("NAME=value"); returns its exit code, or
// -1 when it could not be started or did not exit normally.
int RunProgramCopy(const std::string& programPath,
                   const std::vector<std::string>& environment = {});

// The records of the only "Digitforge-*.log" file in the folder "log" of the
// current directory; *bomOk as for ParseLogBytes, *found whether there is one.
std::vector<LogRecord> ReadProgramLog(bool* found, bool* bomOk);
