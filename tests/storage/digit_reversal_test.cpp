// Reversal keeps every position's digit and flips the storage direction, in a
// slot and through a file; a failed reversal leaves the number as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "storage/digit_reversal.h"
#include "storage/digit_transfer.h"
#include "storage/long_number.h"
#include "storage/temp_file.h"
#include "tests/storage/storage_test.h"
#include "tests/support/fault_platform.h"

namespace {

using DigitReversalTest = StorageTest;

struct ReversalCase {
  Held held;
  std::uint32_t count;
};

TEST_F(DigitReversalTest, ReversingKeepsPositionsAndTwiceRestoresTheBytes) {
  // The file rows start at one digit, because a number with neither slot nor digits has no file
  // yet and its reversal fails, which a later test covers.
  const ReversalCase cases[] = {
      {Held::kInSlot, 0},   {Held::kInSlot, 1},     {Held::kInSlot, 5},
      {Held::kInSlot, 15},  {Held::kInSlot, 16},    {Held::kInSlot, 17},
      {Held::kInSlot, 250}, {Held::kInSlot, 10000}, {Held::kInFile, 1},
      {Held::kInFile, 5},   {Held::kInFile, 250},
  };
  for (const ReversalCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << HeldName(c.held) << ", " << c.count << " digits");
    const std::vector<Digit> stored = Ascending(c.count);
    LongNumber number = MakeNumber(c.held, stored);
    // Two positions beyond the count are compared as well, so a reversal that disturbed the zeros
    // read there would show, even with no digits stored.
    const std::vector<Digit> digits = DigitsByPosition(number, c.count + 2);
    const Text16 name = ViewNumber(number).fileName;
    // Name and handle are taken before the reversal, to show afterwards that the number kept its
    // own file and did not take over the working one.
    const PlatFile file = ViewNumber(number).file;

    ASSERT_TRUE(ReverseDigits(number));
    EXPECT_FALSE(number.InWorkingOrder());
    EXPECT_EQ(number.Count(), c.count);
    // Flipping the bytes and the order together cancels out: of 5 digits, position 1 lies in byte
    // 3 (5 - 1 - 1) before and in byte 1 after, and both hold the same digit.
    EXPECT_EQ(StoredBytes(number),
              std::vector<Digit>(stored.rbegin(), stored.rend()));
    EXPECT_EQ(DigitsByPosition(number, c.count + 2), digits);
    EXPECT_EQ(ViewNumber(number).fileName, name);
    EXPECT_EQ(ViewNumber(number).file, file);

    // The second call starts from the reversed order, so each row runs the reversal in both
    // directions.
    ASSERT_TRUE(ReverseDigits(number));
    EXPECT_TRUE(number.InWorkingOrder());
    EXPECT_EQ(StoredBytes(number), stored);
  }
}

// 250 digits move as blocks of 100, 100 and 50: one read and one write each,
// then one whole-file copy back; the working file is gone afterwards.
TEST_F(DigitReversalTest, FileNumberStreamsThroughOneBlockBuffer) {
  LongNumber number = MakeNumber(Held::kInFile, Ascending(250));
  // The counters run on from earlier calls, so only their growth from here is compared.
  const std::uint32_t reads = FaultCalls(FaultCall::kReadAt);
  const std::uint32_t writes = FaultCalls(FaultCall::kWriteAt);
  const std::uint32_t copies = FaultCalls(FaultCall::kCopyFileData);
  Mark();

  ASSERT_TRUE(ReverseDigits(number));
  EXPECT_EQ(FaultCalls(FaultCall::kReadAt) - reads, 3u);
  EXPECT_EQ(FaultCalls(FaultCall::kWriteAt) - writes, 3u);
  EXPECT_EQ(FaultCalls(FaultCall::kCopyFileData) - copies, 1u);
  EXPECT_EQ(TempDigitFiles(), std::vector<std::string>{NameOf(number)});
  EXPECT_EQ(LargeSlotsInUse(), 0u);
  EXPECT_EQ(SmallSlotsInUse(), 0u);
  // The working number found a free large slot: no record at all.
  EXPECT_TRUE(RecordsSinceMark().empty());
}

TEST_F(DigitReversalTest, EmptyNumberWithAFileIsReversedAndOneWithoutFails) {
  LongNumber withFile;  // no slot, no digits
  // The file is opened by hand, since a number without a slot otherwise gets one only at its first
  // append.
  ASSERT_TRUE(OpenTempFile(withFile));
  EXPECT_TRUE(ReverseDigits(withFile));
  EXPECT_FALSE(withFile.InWorkingOrder());
  EXPECT_TRUE(FileBytes(withFile).empty());
  ReleaseNumber(withFile);

  LongNumber withoutFile = MakeEmptyNumber(Held::kInFile);
  Mark();
  // With no file to work on, the call fails silently: the order stays as it was and no record is
  // written.
  EXPECT_FALSE(ReverseDigits(withoutFile));
  EXPECT_TRUE(withoutFile.InWorkingOrder());
  EXPECT_TRUE(RecordsSinceMark().empty());
}

constexpr std::uint32_t kDenied = 13;
constexpr std::uint32_t kNoSpace = 28;

// One way for a reversal to break, with the exact records it must leave, in their order.
struct ReversalFault {
  const char* name;
  // Runs after the number is made, so the nth call is counted within the reversal itself.
  std::function<void()> arm;
  std::vector<LogRecord> records;
  // Takes up the small slots during the call, since the block buffer comes from one of them.
  bool noSmallSlot = false;
};

// Every failure before the copy back has written a byte.
TEST_F(DigitReversalTest, EveryFailureLeavesTheNumberUnchanged) {
  const ReversalFault faults[] = {
      {"no working file",
       [] { FaultFailNth(FaultCall::kOpenFile, 1, kDenied); },
       {ErrorRecord(u"CreateFile() function fail", kDenied)}},
      {"no block buffer",
       [] {},
       {ErrorRecord(u"LocalAlloc() function fail 1"),
        ErrorRecord(u"LocalAlloc() funcion fail 3")},
       true},
      {"second block read fails",
       [] { FaultFailNth(FaultCall::kReadAt, 2, kDenied); },
       {ErrorRecord(u"ReadFile() function fail", kDenied)}},
      {"last block read short",
       [] { FaultShortNth(FaultCall::kReadAt, 3, 10, 0); },
       {ErrorRecord(u"ReadFile() function fail", 0)}},
      {"first block write fails",
       [] { FaultFailNth(FaultCall::kWriteAt, 1, kNoSpace); },
       {ErrorRecord(u"WriteFile() function fail", kNoSpace)}},
      {"last block write short",
       [] { FaultShortNth(FaultCall::kWriteAt, 3, 20, kNoSpace); },
       {ErrorRecord(u"WriteFile() function fail", kNoSpace)}},
      {"copy back fails",
       [] { FaultFailNth(FaultCall::kCopyFileData, 1, kNoSpace); },
       {ErrorRecord(u"Copy file fail 1")}},
      {"copy back fails at its first read",
       [] { FaultFailNth(FaultCall::kCopyReadAt, 1, kDenied); },
       {ErrorRecord(u"Copy file fail 1")}},
  };
  for (const ReversalFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    const std::vector<Digit> stored = Ascending(250);
    LongNumber number = MakeNumber(Held::kInFile, stored);
    const Text16 name = ViewNumber(number).fileName;
    Mark();
    {
      std::unique_ptr<AllSmallSlotsTaken> buffers;
      if (fault.noSmallSlot) buffers = std::make_unique<AllSmallSlotsTaken>();
      fault.arm();
      EXPECT_FALSE(ReverseDigits(number));
    }
    EXPECT_EQ(RecordsSinceMark(), fault.records);
    EXPECT_TRUE(number.InWorkingOrder());
    EXPECT_EQ(number.Count(), 250u);
    EXPECT_EQ(ViewNumber(number).fileName, name);
    EXPECT_EQ(FileBytes(number), stored);
    // The working number's slot, file and the buffer went back.
    EXPECT_EQ(TempDigitFiles(), std::vector<std::string>{NameOf(number)});
    EXPECT_EQ(LargeSlotsInUse(), 0u);
    EXPECT_EQ(SmallSlotsInUse(), 0u);
  }
}

struct PartWayCopyBack {
  const char* name;
  std::function<void()> arm;
  std::uint32_t reversedAtStart;  // bytes of the reversal that got through
};

// A copy back that stops after its first byte leaves the number's file with
// the reversed bytes up to there and its own after them, in the order it
// had: the number holds neither its digits nor their reversal.
TEST_F(DigitReversalTest, ACopyBackFailedPartWayLeavesReversedBytesInFront) {
  const PartWayCopyBack cases[] = {
      {"its write stops after 37 bytes",
       [] { FaultInterruptNth(FaultCall::kCopyWriteAt, 1, 37, kNoSpace); }, 37},
      {"only its closing cut fails",
       [] { FaultFailNth(FaultCall::kCopySetFileSize, 1, kNoSpace); }, 250},
  };
  for (const PartWayCopyBack& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Digit> stored = Ascending(250);
    LongNumber number = MakeNumber(Held::kInFile, stored);
    Mark();
    c.arm();
    EXPECT_FALSE(ReverseDigits(number));
    EXPECT_EQ(RecordsSinceMark(),
              std::vector<LogRecord>{ErrorRecord(u"Copy file fail 1")});
    EXPECT_TRUE(number.InWorkingOrder());
    EXPECT_EQ(number.Count(), 250u);
    std::vector<Digit> expected(stored.rbegin(),
                                stored.rbegin() + c.reversedAtStart);
    expected.insert(expected.end(), stored.begin() + c.reversedAtStart,
                    stored.end());
    EXPECT_EQ(FileBytes(number), expected);
    EXPECT_EQ(TempDigitFiles(), std::vector<std::string>{NameOf(number)});
  }
}

}  // namespace
