// The backend's own calls, below the fault decorator: what the storage, the
// log and the program rely on from each, checked the same way on every
// system.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "tests/support/fault_platform.h"
#include "tests/support/test_env.h"
#include "tests/support/test_os.h"

namespace fs = std::filesystem;

namespace {

const PlatformCalls& Native() { return PlatformNative(); }

class PlatformCallsTest : public ::testing::Test {
 protected:
  // Opens through the backend and remembers the file for closing.
  PlatFile Open(const PlatChar* name, PlatCreate how,
                PlatShare share = PlatShare::kRead) {
    const PlatFile file = Native().openFile(name, how, share);
    if (file != kInvalidFile) open_.push_back(file);
    return file;
  }
  void Close(PlatFile file) {
    std::erase(open_, file);
    Native().close(file);
  }
  void TearDown() override {
    for (PlatFile file : open_) Native().close(file);
  }
  static void Put(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::uint64_t SizeOf(PlatFile file) {
    std::uint64_t size = ~std::uint64_t{0};
    EXPECT_TRUE(Native().fileSize(file, &size));
    return size;
  }

  ScratchDir scratch_;
  std::vector<PlatFile> open_;
};

TEST_F(PlatformCallsTest, ATakenNameIsAClashTheCallerCanTellApart) {
  Put("taken.by", "keep");
  EXPECT_EQ(Open(u"taken.by", PlatCreate::kNew), kInvalidFile);
  EXPECT_TRUE(Native().isNameExists(Native().lastError()));
  EXPECT_EQ(ReadWholeFile("taken.by"), "keep");

  EXPECT_EQ(Open(u"missing.by", PlatCreate::kExisting), kInvalidFile);
  EXPECT_FALSE(Native().isNameExists(Native().lastError()));
}

// The system's end-of-file code, which a read that ends early leaves.
#ifdef _WIN32
constexpr std::uint32_t kEndOfFileCode = 38;  // ERROR_HANDLE_EOF
#else
constexpr std::uint32_t kEndOfFileCode = EIO;
#endif

// A read cut short by the end of the file is no failure of the call, but the
// caller that needed the bytes logs the last-error code: it is the end-of-file
// code then, never whatever an earlier call left behind.
TEST_F(PlatformCallsTest, PositionedTransfersStopOnlyAtTheEndOfTheFile) {
  const PlatFile file = Open(u"digits.by", PlatCreate::kNew);
  ASSERT_NE(file, kInvalidFile);
  std::uint32_t moved = 0;
  ASSERT_TRUE(Native().writeAt(file, 3, "abcdef", 6, &moved));
  EXPECT_EQ(moved, 6u);
  EXPECT_EQ(SizeOf(file), 9u);

  const std::uint32_t leftOver = 17;
  char buffer[16] = {};
  Native().setLastError(leftOver);
  ASSERT_TRUE(Native().readAt(file, 5, buffer, 16, &moved));
  EXPECT_EQ(std::string(buffer, moved), "cdef");  // short only at the end
  EXPECT_EQ(Native().lastError(), kEndOfFileCode);
  Native().setLastError(leftOver);
  ASSERT_TRUE(Native().readAt(file, 9, buffer, 4, &moved));
  EXPECT_EQ(moved, 0u);  // at the end: nothing, and no failure
  EXPECT_EQ(Native().lastError(), kEndOfFileCode);
  ASSERT_TRUE(Native().readAt(file, 0, buffer, 3, &moved));
  EXPECT_EQ(std::string(buffer, moved), std::string(3, '\0'));
}

TEST_F(PlatformCallsTest, AlwaysEmptiesAPlainFileOpenAlwaysNever) {
  Put("log.txt", "old records");
  const PlatFile kept =
      Open(u"log.txt", PlatCreate::kOpenAlways, PlatShare::kReadWrite);
  ASSERT_NE(kept, kInvalidFile);
  EXPECT_EQ(SizeOf(kept), 11u);
  Close(kept);

  const PlatFile emptied =
      Open(u"log.txt", PlatCreate::kAlways, PlatShare::kReadWrite);
  ASSERT_NE(emptied, kInvalidFile);
  EXPECT_EQ(SizeOf(emptied), 0u);
  std::uint32_t moved = 0;
  ASSERT_TRUE(Native().write(emptied, "new", 3, &moved));
  Close(emptied);
  EXPECT_EQ(ReadWholeFile("log.txt"), "new");

  const PlatFile made =
      Open(u"fresh.txt", PlatCreate::kOpenAlways, PlatShare::kReadWrite);
  ASSERT_NE(made, kInvalidFile);
  EXPECT_EQ(SizeOf(made), 0u);
}

TEST_F(PlatformCallsTest, SettingTheSizeKeepsThePosition) {
  const PlatFile file =
      Open(u"sized.txt", PlatCreate::kAlways, PlatShare::kReadWrite);
  ASSERT_NE(file, kInvalidFile);
  std::uint32_t moved = 0;
  ASSERT_TRUE(Native().write(file, "abcdef", 6, &moved));
  ASSERT_TRUE(Native().setFileSize(file, 2));
  EXPECT_EQ(SizeOf(file), 2u);
  ASSERT_TRUE(Native().write(file, "X", 1, &moved));
  Close(file);
  EXPECT_EQ(ReadWholeFile("sized.txt"), std::string("ab\0\0\0\0X", 7));
}

TEST_F(PlatformCallsTest, TheCopyGivesExactlyTheSourceBytesThroughOpenFiles) {
  const PlatFile source = Open(u"source.by", PlatCreate::kNew);
  const PlatFile destination = Open(u"destination.by", PlatCreate::kNew);
  ASSERT_NE(source, kInvalidFile);
  ASSERT_NE(destination, kInvalidFile);
  std::string bytes(40000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(i * 7);
  }
  std::uint32_t moved = 0;
  ASSERT_TRUE(Native().writeAt(destination, 0, std::string(50000, 'x').data(),
                               50000, &moved));
  ASSERT_TRUE(Native().writeAt(source, 0, bytes.data(),
                               static_cast<std::uint32_t>(bytes.size()),
                               &moved));
  ASSERT_TRUE(Native().copyFileData(source, destination));
  EXPECT_EQ(ReadWholeFile("destination.by"), bytes);

  EXPECT_FALSE(Native().copyFileData(kInvalidFile, destination));
}

struct PartWayCopy {
  const char* name;
  FaultCall fails;
  std::uint32_t nth;
  std::uint64_t sourceBytesAtStart;  // how much of the source got through
};

// A copy made through the installed table, as the program makes it: the
// decorator can fail each of its reads and writes and its closing cut, and
// counts them apart from the program's own. What a failure leaves: the
// source's bytes up to where the copy stopped, the destination's own after
// them.
TEST_F(PlatformCallsTest, ACopyThatFailsPartWayLeavesBothFilesBytes) {
  std::string bytes(40000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(i * 7 + 1);
  }
  const std::string old(50000, 'x');
  const PartWayCopy cases[] = {
      {"first read", FaultCall::kCopyReadAt, 1, 0},
      {"first write", FaultCall::kCopyWriteAt, 1, 0},
      {"second write", FaultCall::kCopyWriteAt, 2, 16384},
      {"third read", FaultCall::kCopyReadAt, 3, 32768},
      {"closing cut", FaultCall::kCopySetFileSize, 1, 40000},
  };
  for (const PartWayCopy& c : cases) {
    SCOPED_TRACE(c.name);
    Put("source.by", bytes);
    Put("destination.by", old);
    const PlatFile source = Open(u"source.by", PlatCreate::kExisting);
    const PlatFile destination = Open(u"destination.by", PlatCreate::kExisting);
    ASSERT_NE(source, kInvalidFile);
    ASSERT_NE(destination, kInvalidFile);
    FaultReset();
    FaultFailNth(c.fails, c.nth, 28);
    EXPECT_FALSE(PlatCopyFileData(source, destination));
    EXPECT_EQ(PlatLastError(), 28u);
    EXPECT_EQ(FaultsFired(c.fails), 1u);
    for (FaultCall own : {FaultCall::kReadAt, FaultCall::kWriteAt,
                          FaultCall::kFileSize, FaultCall::kSetFileSize}) {
      EXPECT_EQ(FaultCalls(own), 0u) << FaultCallName(own);
    }
    Close(source);
    Close(destination);
    const std::size_t through = static_cast<std::size_t>(c.sourceBytesAtStart);
    EXPECT_EQ(ReadWholeFile("destination.by"),
              bytes.substr(0, through) + old.substr(through));
  }
  FaultReset();
}

// Emptying a file opened to be replaced goes through the table too: a cut
// the decorator fails refuses the open and leaves the bytes.
TEST_F(PlatformCallsTest, AFailedCutRefusesTheOpenThatWouldEmptyTheFile) {
  Put("kept.txt", "kept");
  FaultReset();
  FaultFailNth(FaultCall::kSetFileSize, 1, 1);
  EXPECT_EQ(PlatOpenFile(u"kept.txt", PlatCreate::kAlways, PlatShare::kRead),
            kInvalidFile);
  EXPECT_EQ(PlatLastError(), 1u);
  FaultReset();
  EXPECT_EQ(ReadWholeFile("kept.txt"), "kept");
}

// The hold keeps a second holder out, never a reader, and ends with the file.
TEST_F(PlatformCallsTest, AnExclusiveHoldKeepsOtherHoldersOutNotReaders) {
  Put("held.txt", "content");
  const PlatFile first =
      Open(u"held.txt", PlatCreate::kOpenAlways, PlatShare::kReadWrite);
  const PlatFile second =
      Open(u"held.txt", PlatCreate::kOpenAlways, PlatShare::kReadWrite);
  ASSERT_NE(first, kInvalidFile);
  ASSERT_NE(second, kInvalidFile);
  ASSERT_TRUE(Native().holdExclusive(first));
  EXPECT_FALSE(Native().holdExclusive(second));
  EXPECT_TRUE(Native().isHeldElsewhere(Native().lastError()));
  EXPECT_FALSE(Native().isHeldElsewhere(0));

  char buffer[7];
  std::uint32_t moved = 0;
  ASSERT_TRUE(Native().readAt(second, 0, buffer, 7, &moved));
  EXPECT_EQ(std::string(buffer, moved), "content");

  Close(first);
  EXPECT_TRUE(Native().holdExclusive(second));
}

TEST_F(PlatformCallsTest, ASecondNameOrADirectoryIsNoSoleRegularFile) {
  const PlatFile file =
      Open(u"alone.txt", PlatCreate::kAlways, PlatShare::kReadWrite);
  ASSERT_NE(file, kInvalidFile);
  EXPECT_TRUE(Native().isSoleRegularFile(file));
  fs::create_hard_link("alone.txt", "second-name.txt");
  Native().setLastError(0);
  EXPECT_FALSE(Native().isSoleRegularFile(file));
  EXPECT_NE(Native().lastError(), 0u);  // a refusal carries a code

  fs::create_directory("folder");
  EXPECT_TRUE(Native().isDirectory(u"folder"));
  EXPECT_FALSE(Native().isDirectory(u"alone.txt"));
  EXPECT_FALSE(Native().isDirectory(u"missing"));
}

// What stands under a name before a file is opened there to be created or
// emptied. Whatever it leads to keeps its bytes, and a file a dangling link
// names is not made.
struct PlantedName {
  const char* kind;
  void (*plant)();
  bool symbolicLink;
  bool openedToBeChecked;  // kOpenAlways opens it; the check refuses it
};

const PlantedName kPlantedNames[] = {
    {"a second hard link",
     [] { fs::create_hard_link("victim.txt", "planted.txt"); }, false, true},
    {"a directory", [] { fs::create_directory("planted.txt"); }, false, false},
    {"a symbolic link",
     [] { fs::create_symlink(fs::absolute("victim.txt"), "planted.txt"); },
     true, false},
    {"a dangling symbolic link",
     [] { fs::create_symlink(fs::absolute("made.txt"), "planted.txt"); }, true,
     false},
};

// kAlways empties only a plain file that no other name reaches, and refuses
// anything else with a code before a byte of it changes; kOpenAlways opens
// no directory and no link, and a file with a second name it opens is no
// sole regular file, so a caller that checks refuses it by the open file.
TEST_F(PlatformCallsTest, NoFileIsEmptiedOrMadeThroughANamePlantedThere) {
  for (const PlantedName& planted : kPlantedNames) {
    SCOPED_TRACE(planted.kind);
    if (planted.symbolicLink && !testos::CanPlantSymbolicLinks()) {
      std::cout << "[ skipped ] no symbolic link can be planted that this "
                   "build's file calls would honour\n";
      continue;
    }
    for (const PlatCreate how :
         {PlatCreate::kAlways, PlatCreate::kOpenAlways, PlatCreate::kNew}) {
      SCOPED_TRACE(static_cast<int>(how));
      Put("victim.txt", "precious");
      planted.plant();
      Native().setLastError(0);
      const PlatFile file = Open(u"planted.txt", how, PlatShare::kReadWrite);
      const bool hardLinkKept = how == PlatCreate::kOpenAlways &&
                                !planted.symbolicLink &&
                                !fs::is_directory("planted.txt");
      if (hardLinkKept) {
        ASSERT_NE(file, kInvalidFile);
        EXPECT_EQ(SizeOf(file), 8u);
        EXPECT_FALSE(Native().isSoleRegularFile(file));
        Close(file);
      } else {
        EXPECT_EQ(file, kInvalidFile);
        EXPECT_NE(Native().lastError(), 0u);
      }
      EXPECT_EQ(ReadWholeFile("victim.txt"), "precious");
      EXPECT_FALSE(fs::exists("made.txt"));
      fs::remove("planted.txt");
      fs::remove("victim.txt");
    }
  }
}

// Another process that opens a file without sharing it for writing or
// deleting, as a scanner does for a moment after a file is made or closed:
// an open or a delete that meets it waits it out, while a hold that lasts
// fails the call with the code it always had. Only Windows has such holds;
// elsewhere any process may open and delete a file another one holds.
TEST_F(PlatformCallsTest, AHoldOfAMomentIsWaitedOutALastingOneFails) {
#ifdef _WIN32
  constexpr std::uint32_t kSharingViolation = 32;
  const struct {
    const char* call;
    bool (*make)();
  } calls[] = {
      {"open",
       [] {
         const PlatFile file = PlatformNative().openFile(
             u"held.by", PlatCreate::kExisting, PlatShare::kRead);
         if (file != kInvalidFile) PlatformNative().close(file);
         return file != kInvalidFile;
       }},
      {"delete", [] { return PlatformNative().deleteFile(u"held.by"); }},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.call);
    Put("held.by", "digits");
    {
      testos::FileHolder lasting(FILE_HOLDER_EXE, "held.by",
                                 testos::HoldMode::kReadOnly);
      ASSERT_TRUE(lasting.Holding());
      EXPECT_FALSE(call.make());
      EXPECT_EQ(Native().lastError(), kSharingViolation);
    }
    testos::FileHolder brief(FILE_HOLDER_EXE, "held.by",
                             testos::HoldMode::kReadOnly);
    ASSERT_TRUE(brief.Holding());
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      brief.Release();
    });
    EXPECT_TRUE(call.make());
    release.join();
    std::error_code ignored;
    fs::remove("held.by", ignored);
  }
#else
  GTEST_SKIP() << "no system hold keeps a file from being opened or deleted";
#endif
}

TEST_F(PlatformCallsTest, TheProgramPathFitsTheCallersBufferOrTheCallFails) {
  PlatChar buffer[4096];
  ASSERT_TRUE(Native().getProgramPath(buffer, 4096));
  const std::u16string program(buffer);
  EXPECT_TRUE(fs::exists(fs::path(program))) << fs::path(program);
  EXPECT_EQ(fs::path(program).filename().stem().string(), "test_platform");
  const auto fits = static_cast<std::uint32_t>(program.size() + 1);
  EXPECT_TRUE(Native().getProgramPath(buffer, fits));
  EXPECT_FALSE(Native().getProgramPath(buffer, fits - 1));

  const std::u16string separator(1, PlatPathSeparator());
  EXPECT_NE(program.find(separator), std::u16string::npos);
}

TEST_F(PlatformCallsTest, TheLastErrorComesBackUnchangedAndZeroedMemoryIsZero) {
  Native().setLastError(0x1234);
  EXPECT_EQ(Native().lastError(), 0x1234u);
  void* block = Native().localAlloc(5001, true);
  ASSERT_NE(block, nullptr);
  const char zeros[5001] = {};
  EXPECT_EQ(std::memcmp(block, zeros, sizeof zeros), 0);
  Native().localFree(block);
}

}  // namespace
