// Range reads, writes and appends behave alike for numbers in a slot and in a
// file; the spill out of a full slot; transfer failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "storage/digit_reversal.h"
#include "storage/digit_transfer.h"
#include "storage/long_number.h"
#include "tests/storage/storage_test.h"
#include "tests/support/fault_platform.h"

namespace {

using DigitTransferTest = StorageTest;

constexpr Held kBothStates[] = {Held::kInSlot, Held::kInFile};
// Order 0 is the working order, with the least significant digit in the first byte; order 1 has
// the most significant digit there.
constexpr std::uint8_t kBothOrders[] = {0, 1};
constexpr Digit kUntouched = 0x55;  // sentinel of buffer bytes nobody wrote

// Independent statement of the addressing: the stored byte of position p and
// the position of buffer index k for the range first..last.
std::uint32_t ByteOfPosition(std::uint32_t count, std::uint8_t order,
                             std::uint32_t p) {
  // With 30 digits, position 0 (the most significant) is byte 29 in order 0 and byte 0 in order 1.
  // The position must be below the count, or the subtraction wraps around; callers test that
  // first.
  return order == 0 ? count - 1 - p : p;
}
std::uint32_t PositionOfIndex(std::uint8_t order, std::uint32_t first,
                              std::uint32_t last, std::uint32_t k) {
  // The buffer runs in the direction of the stored bytes, so in order 0 it begins with the last
  // position. For 25..34, index 0 is position 34 in order 0 and position 25 in order 1.
  return order == 0 ? last - k : first + k;
}

// Both ends of the range are inclusive, and either may lie beyond the count.
struct RangeCase {
  const char* name;
  std::uint32_t count;
  std::uint32_t first;
  std::uint32_t last;
};

// The rows put the end of the digits at every place relative to the range: behind it, inside it,
// exactly at its start and far before it. In 25..34 of 30 digits, five positions are stored and
// five are not.
constexpr RangeCase kRangeCases[] = {
    {"inside", 30, 5, 9},
    {"whole number", 30, 0, 29},
    {"most significant position", 30, 0, 0},
    {"least significant position", 30, 29, 29},
    {"straddling count", 30, 25, 34},
    {"block over a short number", 30, 0, 99},
    {"starting at count", 30, 30, 40},
    {"far beyond count", 30, 100, 199},
    {"empty number", 0, 0, 9},
    {"middle block of a long number", 250, 100, 199},
    {"last block straddling count", 250, 200, 299},
};

// Every case of the table, for both storage states and both orders.
void ForEveryRange(
    const std::function<void(Held, std::uint8_t, const RangeCase&)>& check) {
  // Two states, two orders and eleven rows give 44 calls of the check, each with a trace that
  // names its combination.
  for (Held held : kBothStates) {
    for (std::uint8_t order : kBothOrders) {
      for (const RangeCase& c : kRangeCases) {
        SCOPED_TRACE(testing::Message() << HeldName(held) << ", order "
                                        << int{order} << ", " << c.name);
        check(held, order, c);
      }
    }
  }
}

TEST_F(DigitTransferTest, ReadGivesEachPositionsDigitOrZeroBeyondCount) {
  ForEveryRange([](Held held, std::uint8_t order, const RangeCase& c) {
    const std::vector<Digit> stored = Ascending(c.count);
    LongNumber number = MakeNumber(held, stored, order);
    const std::uint32_t length = c.last - c.first + 1;
    std::vector<Digit> buffer(length + 1, kUntouched);  // + one guard byte

    EXPECT_TRUE(ReadDigitRange(number, c.first, c.last, buffer.data()));
    for (std::uint32_t k = 0; k < length; ++k) {
      const std::uint32_t p = PositionOfIndex(order, c.first, c.last, k);
      const Digit expected =
          p < c.count ? stored[ByteOfPosition(c.count, order, p)] : 0;
      // A failed ASSERT leaves only this lambda, so the remaining rows still run and each reports
      // at most its first wrong index.
      ASSERT_EQ(buffer[k], expected) << "index " << k << ", position " << p;
    }
    EXPECT_EQ(buffer[length], kUntouched) << "read past the range";
    EXPECT_EQ(StoredBytes(number), stored);
  });
}

TEST_F(DigitTransferTest, WriteChangesOnlyStoredPositionsAndNeverTheCount) {
  ForEveryRange([](Held held, std::uint8_t order, const RangeCase& c) {
    LongNumber number = MakeNumber(held, Ascending(c.count), order);
    const std::uint32_t length = c.last - c.first + 1;
    std::vector<Digit> buffer(length);
    for (std::uint32_t k = 0; k < length; ++k) {
      // The values run from -1 down to -100 and no range is longer than 100, so all bytes of one
      // buffer differ and a misplaced one shows.
      buffer[k] = static_cast<Digit>(-1 - static_cast<int>(k % 100));
    }
    std::vector<Digit> expected = Ascending(c.count);
    for (std::uint32_t k = 0; k < length; ++k) {
      const std::uint32_t p = PositionOfIndex(order, c.first, c.last, k);
      // Bytes for positions beyond the count are dropped. For 25..34 of 30 digits in order 0,
      // indexes 0 to 4 go nowhere and index 5 (position 29) lands in byte 0; in order 1, indexes 0
      // to 4 fill bytes 25 to 29 and the rest is dropped.
      if (p < c.count) expected[ByteOfPosition(c.count, order, p)] = buffer[k];
    }

    EXPECT_TRUE(WriteDigitRange(number, c.first, c.last, buffer.data()));
    EXPECT_EQ(number.Count(), c.count);
    // For a file this also shows that it did not grow.
    EXPECT_EQ(StoredBytes(number), expected);
  });
}

// The worked example: 30 digits read as one block of 100 positions.
TEST_F(DigitTransferTest, ShortNumberReadAsAFullBlock) {
  for (Held held : kBothStates) {
    SCOPED_TRACE(HeldName(held));
    const std::vector<Digit> stored = Ascending(30);
    LongNumber number = MakeNumber(held, stored);
    std::vector<Digit> buffer(100, kUntouched);

    ASSERT_TRUE(ReadDigitRange(number, 0, 99, buffer.data()));
    // Index 0 is position 99, so the 70 positions from 99 down to 30, which hold no digit, come
    // first as zeros.
    EXPECT_EQ(std::vector<Digit>(buffer.begin(), buffer.begin() + 70),
              std::vector<Digit>(70, 0));
    // Index 70 is position 29, the least significant digit, which is stored byte 0; from there the
    // buffer matches the stored bytes one for one.
    EXPECT_EQ(std::vector<Digit>(buffer.begin() + 70, buffer.end()), stored);

    // The same stored bytes, stored most significant first.
    ReleaseNumber(number);
    number = MakeNumber(held, stored, true);
    ASSERT_TRUE(ReadDigitRange(number, 0, 99, buffer.data()));
    // In this order index 0 is position 0 and byte 0, so the digits lead and the zeros follow. The
    // buffer still holds the previous read, so both parts must be written anew.
    EXPECT_EQ(std::vector<Digit>(buffer.begin(), buffer.begin() + 30), stored);
    EXPECT_EQ(std::vector<Digit>(buffer.begin() + 30, buffer.end()),
              std::vector<Digit>(70, 0));
  }
}

TEST_F(DigitTransferTest, AppendedBytesFollowTheStoredOnes) {
  const std::vector<Digit> added = {-1, -2, -3, -4, -5};
  for (Held held : kBothStates) {
    for (std::uint8_t order : kBothOrders) {
      SCOPED_TRACE(testing::Message()
                   << HeldName(held) << ", order " << int{order});
      LongNumber number = MakeNumber(held, Ascending(30), order);
      // Only the length of the range counts here, 204 - 200 + 1 = 5 bytes. They go right behind
      // the 30 stored ones, although position 200 is far from there.
      ASSERT_TRUE(AppendDigits(number, 200, 204, added.data()));

      std::vector<Digit> expected = Ascending(30);
      expected.insert(expected.end(), added.begin(), added.end());
      EXPECT_EQ(number.Count(), 35u);
      EXPECT_EQ(StoredBytes(number), expected);
      const std::vector<Digit> digits = DigitsByPosition(number, 35);
      // The count grows to 35, so in order 0 the last added byte, 34, becomes position 0 and the
      // old digits move up by five positions: byte 29, holding 30, is now position 5. In order 1
      // the old positions stay and the new ones start at 30.
      if (order == 0) {  // new most significant positions, last byte first
        EXPECT_EQ(std::vector<Digit>(digits.begin(), digits.begin() + 5),
                  (std::vector<Digit>{-5, -4, -3, -2, -1}));
        EXPECT_EQ(digits[5], 30);
      } else {  // new least significant positions, in buffer order
        EXPECT_EQ(std::vector<Digit>(digits.begin() + 30, digits.end()), added);
        EXPECT_EQ(digits[0], 1);
      }
    }
  }
}

TEST_F(DigitTransferTest, OneThousandAppendedInWorkingOrderIsOneAtUnits) {
  for (Held held : kBothStates) {
    SCOPED_TRACE(HeldName(held));
    LongNumber number = MakeEmptyNumber(held);
    // Byte 0 is the least significant digit, so these four bytes are the value one with three
    // leading zeros: the 1 is found at position 3. Positions 4 and 5 lie beyond the count and read
    // as zero.
    const Digit bytes[] = {1, 0, 0, 0};
    ASSERT_TRUE(AppendDigits(number, 0, 3, bytes));
    EXPECT_EQ(DigitsByPosition(number, 6),
              (std::vector<Digit>{0, 0, 0, 1, 0, 0}));
  }
}

TEST_F(DigitTransferTest, RangeWithFirstAfterLastIsRefused) {
  for (Held held : kBothStates) {
    SCOPED_TRACE(HeldName(held));
    LongNumber number = MakeNumber(held, Ascending(30));
    Mark();
    std::vector<Digit> buffer(8, kUntouched);

    // The range 5..4 is refused before anything is touched: neither buffer nor number changes, and
    // no record is written.
    EXPECT_FALSE(ReadDigitRange(number, 5, 4, buffer.data()));
    EXPECT_EQ(buffer, std::vector<Digit>(8, kUntouched));
    EXPECT_FALSE(WriteDigitRange(number, 5, 4, buffer.data()));
    EXPECT_FALSE(AppendDigits(number, 5, 4, buffer.data()));
    EXPECT_EQ(number.Count(), 30u);
    EXPECT_EQ(StoredBytes(number), Ascending(30));
    EXPECT_TRUE(RecordsSinceMark().empty());
  }
}

TEST_F(DigitTransferTest, FullSlotSpillsIntoAFileAtTheNextAppend) {
  LongNumber number = CreateNumber();
  // Kept to show later that the spill leaves this slot with the number.
  Digit* const slot = ViewNumber(number).slot;
  const std::vector<Digit> block = Ascending(100);
  // One hundred blocks of 100 digits fill the slot to its last byte, 10000. A slot that is exactly
  // full must not spill yet, so no file may exist after the loop.
  for (std::uint32_t j = 0; j < 100; ++j) {
    ASSERT_TRUE(AppendDigits(number, 100 * j, 100 * j + 99, block.data()));
  }
  EXPECT_EQ(number.Count(), 10000u);
  EXPECT_EQ(number.Store(), NumberStore::kInSlot);
  EXPECT_EQ(ViewNumber(number).file, kInvalidFile);
  EXPECT_TRUE(TempDigitFiles().empty());
  const std::vector<Digit> inSlot = StoredBytes(number);

  const std::vector<Digit> added = {-1, -2, -3};
  // This append first writes the slot's 10000 bytes to a new file and then the three added ones
  // behind them.
  ASSERT_TRUE(AppendDigits(number, 0, 2, added.data()));
  std::vector<Digit> expected = inSlot;
  expected.insert(expected.end(), added.begin(), added.end());
  // The number is now in neither plain state: it still has a slot, but its digits are read from
  // the file.
  EXPECT_NE(number.Store(), NumberStore::kInSlot);
  EXPECT_NE(number.Store(), NumberStore::kWithoutSlot);
  EXPECT_EQ(ViewNumber(number).slot, slot);  // still held until release
  EXPECT_EQ(SlotHolders(slot), 1u);
  EXPECT_EQ(number.Count(), 10003u);
  EXPECT_EQ(FileBytes(number), expected);

  // From now on appends go to the file alone: one write, no copy of the slot.
  const std::uint32_t writesBefore = FaultCalls(FaultCall::kWriteAt);
  ASSERT_TRUE(AppendDigits(number, 0, 2, added.data()));
  EXPECT_EQ(FaultCalls(FaultCall::kWriteAt), writesBefore + 1);
  expected.insert(expected.end(), added.begin(), added.end());
  EXPECT_EQ(FileBytes(number), expected);
}

TEST_F(DigitTransferTest, NumberWithoutSlotGetsItsFileAtTheFirstAppend) {
  LongNumber number = MakeEmptyNumber(Held::kInFile);
  // Such a number starts without a file as well; the file is made only when there are digits to
  // store.
  EXPECT_EQ(number.Store(), NumberStore::kWithoutSlot);
  EXPECT_EQ(ViewNumber(number).file, kInvalidFile);
  EXPECT_TRUE(TempDigitFiles().empty());
  const std::vector<Digit> bytes = Ascending(7);
  ASSERT_TRUE(AppendDigits(number, 0, 6, bytes.data()));
  EXPECT_NE(ViewNumber(number).file, kInvalidFile);
  EXPECT_EQ(TempDigitFiles(), std::vector<std::string>{NameOf(number)});
  EXPECT_EQ(FileBytes(number), bytes);
}

constexpr std::uint32_t kNoSpace = 28;  // any code the platform passes on
constexpr std::uint32_t kDenied = 13;

struct TransferFault {
  const char* name;
  bool write;  // WriteDigitRange, else ReadDigitRange
  // Plants the fault just before the transfer, after the number's own file has been written.
  std::function<void()> arm;
  // The code expected in the record; 0 for a short read, which the platform reports without an
  // error.
  std::uint32_t comCode;
};

TEST_F(DigitTransferTest, FailedOrShortFileTransferIsLoggedWithItsCode) {
  // The range 25..34 of 30 digits moves only five bytes of the file, so a transfer that stops
  // after 3 is short and must count as a failure.
  const TransferFault faults[] = {
      {"read fails", false,
       [] { FaultFailNth(FaultCall::kReadAt, 1, kDenied); }, kDenied},
      {"read short", false, [] { FaultShortNth(FaultCall::kReadAt, 1, 3, 0); },
       0},
      {"write fails", true,
       [] { FaultFailNth(FaultCall::kWriteAt, 1, kNoSpace); }, kNoSpace},
      {"write short", true,
       [] { FaultShortNth(FaultCall::kWriteAt, 1, 3, kNoSpace); }, kNoSpace},
  };
  for (const TransferFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    LongNumber number = MakeNumber(Held::kInFile, Ascending(30));
    std::vector<Digit> buffer(10, 0);
    Mark();
    fault.arm();
    const bool done = fault.write
                          ? WriteDigitRange(number, 25, 34, buffer.data())
                          : ReadDigitRange(number, 25, 34, buffer.data());
    EXPECT_FALSE(done);
    const char16_t* message = fault.write ? u"WriteFile() function fail"
                                          : u"ReadFile() function fail";
    // Comparing the whole list also shows that one failure is logged once only.
    EXPECT_EQ(RecordsSinceMark(),
              std::vector<LogRecord>{ErrorRecord(message, fault.comCode)});
    EXPECT_EQ(number.Count(), 30u);
  }
}

// A clone whose file could not be made has digits but no file to hold them.
TEST_F(DigitTransferTest, DigitsInAFileThatIsNotOpenFailWithoutARecord) {
  LongNumber source = MakeNumber(Held::kInFile, Ascending(30));
  // The source already has its file open, so the next open to fail is the one for the clone.
  FaultFailNth(FaultCall::kOpenFile, 1, kDenied);
  LongNumber orphan = CloneNumber(source);
  ASSERT_EQ(ViewNumber(orphan).file, kInvalidFile);
  ASSERT_EQ(orphan.Count(), 30u);
  // Marking only now keeps the record of the clone's failed open out of the final check.
  Mark();

  std::vector<Digit> buffer(10, kUntouched);
  // Index 0 is position 34, so indexes 0 to 4 cover the positions beyond the count and indexes 5
  // to 9 the stored ones, which cannot be read.
  EXPECT_FALSE(ReadDigitRange(orphan, 25, 34, buffer.data()));
  // The five positions beyond count are zeroed before the stored part fails.
  EXPECT_EQ(buffer, (std::vector<Digit>{0, 0, 0, 0, 0, kUntouched, kUntouched,
                                        kUntouched, kUntouched, kUntouched}));
  EXPECT_FALSE(WriteDigitRange(orphan, 0, 9, buffer.data()));
  EXPECT_FALSE(ReverseDigits(orphan));
  EXPECT_TRUE(orphan.InWorkingOrder());
  // A range wholly beyond count needs no file.
  EXPECT_TRUE(ReadDigitRange(orphan, 30, 39, buffer.data()));
  EXPECT_EQ(buffer, std::vector<Digit>(10, 0));
  EXPECT_TRUE(RecordsSinceMark().empty());
}

// One failing append and the state it must leave: where the digits live, how many count and
// whether a file is open.
struct AppendFault {
  const char* name;
  Held start;  // kInSlot: a full slot of 10000 digits; kInFile: empty, no slot
  FaultCall call;
  // Counted from the arming. In an append that spills, write 1 copies the slot and write 2 adds
  // the new bytes.
  std::uint32_t nth;
  std::uint32_t keepBytes;  // 0: the call fails; else it stops short
  std::uint32_t error;
  LogRecord record;
  NumberStore storeAfter;
  std::uint32_t countAfter;
  bool fileAfter;
};

// Each failure leaves a state from which a later append completes the number.
TEST_F(DigitTransferTest, FailedAppendKeepsAConsistentNumber) {
  const LogRecord createFail =
      ErrorRecord(u"CreateFile() function fail", kDenied);
  // Until the copy of the slot is complete the number stays in its slot with 10000 digits, even if
  // a file is already open. Once it is complete, the number stays spilled although the new bytes
  // fail, and those that did arrive count: 2 of 5 give 10002.
  const AppendFault faults[] = {
      {"spill: no file", Held::kInSlot, FaultCall::kOpenFile, 1, 0, kDenied,
       createFail, NumberStore::kInSlot, 10000, false},
      {"spill: write fails", Held::kInSlot, FaultCall::kWriteAt, 1, 0, kNoSpace,
       ErrorRecord(u"WriteFile() function fail", kNoSpace),
       NumberStore::kInSlot, 10000, true},
      {"spill: write short", Held::kInSlot, FaultCall::kWriteAt, 1, 600, 0,
       ErrorRecord(u"WriteFile() function fail", 0), NumberStore::kInSlot,
       10000, true},
      {"after spill: new bytes fail", Held::kInSlot, FaultCall::kWriteAt, 2, 0,
       kNoSpace, ErrorRecord(u"WriteFile() function fail", kNoSpace),
       NumberStore::kSpilled, 10000, true},
      {"after spill: new bytes short", Held::kInSlot, FaultCall::kWriteAt, 2, 2,
       0, ErrorRecord(u"WriteFile() function fail", 0), NumberStore::kSpilled,
       10002, true},
      {"without slot: no file", Held::kInFile, FaultCall::kOpenFile, 1, 0,
       kDenied, createFail, NumberStore::kWithoutSlot, 0, false},
  };
  const std::vector<Digit> added = {-1, -2, -3, -4, -5};
  for (const AppendFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    const std::vector<Digit> before =
        fault.start == Held::kInSlot ? Ascending(10000) : std::vector<Digit>{};
    LongNumber number = MakeNumber(fault.start, before);
    Mark();
    // A byte count of 0 selects a call that fails outright; otherwise the call moves that many
    // bytes and stops.
    if (fault.keepBytes == 0) {
      FaultFailNth(fault.call, fault.nth, fault.error);
    } else {
      FaultShortNth(fault.call, fault.nth, fault.keepBytes, fault.error);
    }

    EXPECT_FALSE(AppendDigits(number, 0, 4, added.data()));
    EXPECT_EQ(RecordsSinceMark(), std::vector<LogRecord>{fault.record});
    EXPECT_EQ(number.Store(), fault.storeAfter);
    EXPECT_EQ(number.Count(), fault.countAfter);
    EXPECT_EQ(ViewNumber(number).file != kInvalidFile, fault.fileAfter);

    FaultFailNth(fault.call, 0, 0);  // disarm
    ASSERT_TRUE(AppendDigits(number, 0, 4, added.data()));
    std::vector<Digit> expected = before;
    // Bytes kept from the short append stay, and the repeated append follows them whole. With 2
    // kept, the file ends in -1, -2, -1, -2, -3, -4, -5 and holds 10007 bytes; in the other rows
    // this inserts nothing.
    expected.insert(expected.end(), added.begin(),
                    added.begin() + (fault.countAfter - before.size()));
    expected.insert(expected.end(), added.begin(), added.end());
    EXPECT_NE(number.Store(), NumberStore::kInSlot);
    // After a spill that stopped at 600 bytes this also shows that the repeated one starts again
    // at the beginning of the file, not behind the remains.
    EXPECT_EQ(FileBytes(number), expected);
  }
}

}  // namespace
