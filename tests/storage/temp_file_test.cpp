// Temporary file names follow the clock-seeded sequence, names held by other
// files are skipped, and creation failures end orderly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "storage/long_number.h"
#include "storage/temp_file.h"
#include "tests/storage/storage_test.h"
#include "tests/support/fault_platform.h"
#include "tests/support/test_os.h"

namespace {

using TempFileTest = StorageTest;

constexpr std::int64_t kSecond = 1700000000;
constexpr std::uint32_t kDenied = 13;

// The first n names tried from a seed: state = state * 214013 + 2531011
// (mod 2^32), value = (state >> 16) & 32767, name "Temp%05d.by".
std::vector<std::string> SequenceNames(std::uint32_t seed, int n) {
  std::vector<std::string> names;
  std::uint32_t state = seed;
  for (int i = 0; i < n; ++i) {
    state = state * 214013u + 2531011u;
    char name[16];
    std::snprintf(name, sizeof name, "Temp%05u.by", (state >> 16) & 32767u);
    names.push_back(name);
  }
  return names;
}

// A file of someone else's under the given name, removed with the object.
class ForeignFile {
 public:
  explicit ForeignFile(std::string name) : name_(std::move(name)) {
    std::ofstream(name_, std::ios::binary) << "keep";
  }
  ~ForeignFile() { std::filesystem::remove(name_); }
  ForeignFile(const ForeignFile&) = delete;
  ForeignFile& operator=(const ForeignFile&) = delete;
  bool Intact() const { return ReadWholeFile(name_) == "keep"; }

 private:
  std::string name_;
};

TEST_F(TempFileTest, TheSeedIsTheClocksLow32Bits) {
  for (std::int64_t seconds : {std::int64_t{0}, std::int64_t{1} << 32}) {
    FaultFixCalendarSeconds(seconds);
    LongNumber number;
    ASSERT_TRUE(OpenTempFile(number));
    EXPECT_EQ(NameOf(number), "Temp00038.by");  // first value of seed 0
  }
}

TEST_F(TempFileTest, TheKthFileOfASecondTakesTheKthName) {
  FaultFixCalendarSeconds(kSecond);
  const std::vector<std::string> names =
      SequenceNames(static_cast<std::uint32_t>(kSecond), 3);
  LongNumber numbers[3];
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(OpenTempFile(numbers[k]));
    EXPECT_EQ(NameOf(numbers[k]), names[k]);
    EXPECT_TRUE(std::filesystem::exists(names[k]));
    EXPECT_TRUE(FileBytes(numbers[k]).empty());
  }
  EXPECT_TRUE(Records().empty());
  // Every call starts the sequence again: a freed name is taken first.
  ReleaseNumber(numbers[0]);
  LongNumber again;
  ASSERT_TRUE(OpenTempFile(again));
  EXPECT_EQ(NameOf(again), names[0]);
  for (LongNumber* number : {&again, &numbers[1], &numbers[2]}) {
    ReleaseNumber(*number);
  }
}

TEST_F(TempFileTest, AnOpenFileIsKept) {
  LongNumber number;
  ASSERT_TRUE(OpenTempFile(number));
  const Text16 name = ViewNumber(number).fileName;
  const PlatFile file = ViewNumber(number).file;
  const std::uint32_t opens = FaultCalls(FaultCall::kOpenFile);
  EXPECT_TRUE(OpenTempFile(number));
  EXPECT_EQ(ViewNumber(number).fileName, name);
  EXPECT_EQ(ViewNumber(number).file, file);
  EXPECT_EQ(FaultCalls(FaultCall::kOpenFile), opens);
}

// A plain file and a link planted under names of the sequence are both
// clashes: the link is not followed, nothing is written through it.
TEST_F(TempFileTest, NamesHeldByOtherFilesOrLinksAreSkipped) {
  if (!testos::CanPlantSymbolicLinks()) {
    GTEST_SKIP() << "no symbolic link can be planted that this build's file "
                    "calls would honour";
  }
  FaultFixCalendarSeconds(kSecond);
  const std::vector<std::string> names =
      SequenceNames(static_cast<std::uint32_t>(kSecond), 3);
  ForeignFile plain(names[0]);
  std::filesystem::create_symlink("victim", names[1]);

  LongNumber number;
  ASSERT_TRUE(OpenTempFile(number));
  EXPECT_EQ(NameOf(number), names[2]);
  const Digit digit = 4;
  ASSERT_TRUE(AppendDigits(number, 0, 0, &digit));
  ReleaseNumber(number);

  EXPECT_TRUE(plain.Intact());
  EXPECT_FALSE(std::filesystem::exists("victim"));
  EXPECT_TRUE(std::filesystem::is_symlink(names[1]));
  std::filesystem::remove(names[1]);
  EXPECT_TRUE(Records().empty());
}

// The code the platform reports when a new file's name is taken.
std::uint32_t NameTakenCode() {
  ForeignFile taken("taken.by");
  EXPECT_EQ(PlatOpenFile(u"taken.by", PlatCreate::kNew, PlatShare::kRead),
            kInvalidFile);
  return PlatLastError();
}

// 99 clashes leave the last attempt; 100 end in failure, logged like any
// other failed creation with the code of the last clash, and the name left in
// the record, someone else's, is never deleted.
TEST_F(TempFileTest, OneHundredClashesEndInALoggedFailure) {
  const std::uint32_t nameTaken = NameTakenCode();
  FaultFixCalendarSeconds(kSecond);
  const std::vector<std::string> names =
      SequenceNames(static_cast<std::uint32_t>(kSecond), 101);
  for (int clashes : {99, 100}) {
    SCOPED_TRACE(testing::Message() << clashes << " clashes");
    std::vector<std::unique_ptr<ForeignFile>> taken;
    for (int k = 0; k < clashes; ++k) {
      taken.push_back(std::make_unique<ForeignFile>(names[k]));
    }
    Mark();
    const std::uint32_t opens = FaultCalls(FaultCall::kOpenFile);
    LongNumber number;
    const bool opened = OpenTempFile(number);
    EXPECT_EQ(FaultCalls(FaultCall::kOpenFile) - opens, 100u);
    EXPECT_EQ(NameOf(number), names[99]);
    if (clashes == 99) {
      EXPECT_TRUE(opened);
      EXPECT_NE(ViewNumber(number).file, kInvalidFile);
      EXPECT_TRUE(RecordsSinceMark().empty());
    } else {
      EXPECT_FALSE(opened);
      EXPECT_EQ(ViewNumber(number).file, kInvalidFile);
      EXPECT_EQ(RecordsSinceMark(),
                std::vector<LogRecord>{
                    ErrorRecord(u"CreateFile() function fail", nameTaken)});
    }
    ReleaseNumber(number);
    for (const auto& file : taken) EXPECT_TRUE(file->Intact());
  }
}

TEST_F(TempFileTest, AnyOtherCreationFailureIsLoggedAndEndsTheSearch) {
  ASSERT_FALSE(PlatIsNameExists(kDenied));
  FaultFixCalendarSeconds(kSecond);
  const std::vector<std::string> names =
      SequenceNames(static_cast<std::uint32_t>(kSecond), 2);
  for (std::uint32_t failingAttempt : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << "attempt " << failingAttempt);
    // Before the failing second attempt the first name is a clash.
    std::unique_ptr<ForeignFile> clash;
    if (failingAttempt == 2) clash = std::make_unique<ForeignFile>(names[0]);
    Mark();
    FaultFailNth(FaultCall::kOpenFile, failingAttempt, kDenied);
    LongNumber number;
    EXPECT_FALSE(OpenTempFile(number));
    EXPECT_EQ(FaultCalls(FaultCall::kOpenFile), failingAttempt);
    EXPECT_EQ(ViewNumber(number).file, kInvalidFile);
    EXPECT_EQ(RecordsSinceMark(), std::vector<LogRecord>{ErrorRecord(
                                      u"CreateFile() function fail", kDenied)});
    ReleaseNumber(number);
    if (clash) {
      EXPECT_TRUE(clash->Intact());
    }
  }
}

}  // namespace
