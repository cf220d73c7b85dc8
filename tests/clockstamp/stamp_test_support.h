// Shared pieces of the Clockstamp tests: a fresh scratch working directory per
// test, a fixed local time, byte-exact file access and directory snapshots.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "clockstamp/platform/clock_platform.h"

inline constexpr char kStampName[] = "Clockstamp.txt";

// Runs each test in a new directory under the system's temporary folder as its
// working directory, and removes that directory with everything in it
// afterwards. Also undoes any fixed local time.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

// Makes the program's local-time query report `time` (until the test's
// TearDown).
void FixLocalTime(const LocalCalendarTime& time);
// Makes the program's local-time query fail (until the test's TearDown).
void MakeLocalTimeUnavailable();

// The minute of the local time now, as the test process sees it.
int LocalMinuteNow();

// `ascii` as UTF-16LE bytes: the file contents expected for a stamp of those
// digits.
std::string Utf16Le(std::string_view ascii);

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// Every entry under `root` (without following links) with its kind, link target
// or exact contents, so two snapshots differ whenever anything was created,
// removed or written.
using TreeSnapshot = std::map<std::string, std::string>;
TreeSnapshot SnapshotTree(const std::filesystem::path& root);
