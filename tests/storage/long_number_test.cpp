// Creation, clone, assignment and release of long numbers across their
// storage states, with shared slots and failed copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "storage/digit_transfer.h"
#include "storage/long_number.h"
#include "tests/storage/storage_test.h"
#include "tests/support/fault_platform.h"

namespace {

using LongNumberTest = StorageTest;

// Reported by the fault platform for opens and deletes that are made to fail. The expected log
// records carry the same code, so a failure logged with any other code fails the test.
constexpr std::uint32_t kDenied = 13;
// Expected back in the record of a short write, while the records for a failed file copy are built
// without naming a code.
constexpr std::uint32_t kNoSpace = 28;

// The states a source or destination can be in, with the digits they hold.
enum class State : std::uint8_t {
  kInSlot,       // 30 digits in its slot
  kSpilled,      // 10005 digits spilled from its slot into a file
  kWithoutSlot,  // 30 digits in a file, never had a slot
};
const char* StateName(State state) {
  switch (state) {
    case State::kInSlot:
      return "in slot";
    case State::kSpilled:
      return "spilled";
    case State::kWithoutSlot:
      return "without slot";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "?";
}

// The first two states both start in a slot, and the digit count alone tells them apart. 10005
// digits exceed the slot's capacity of 10000, so appending them moves the digits to a file while
// the number keeps its slot. A number made without a slot has none to keep.
LongNumber MakeInState(State state, Digit from) {
  switch (state) {
    case State::kInSlot:
      return MakeNumber(Held::kInSlot, Ascending(30, from));
    case State::kSpilled:
      return MakeNumber(Held::kInSlot, Ascending(10005, from));
    case State::kWithoutSlot:
      return MakeNumber(Held::kInFile, Ascending(30, from));
  }
  return LongNumber{};
}

// The digits of positions 0 .. count+4, most significant first, read as one
// range.
std::vector<Digit> Digits(const LongNumber& number) {
  // The five extra positions lie past the last digit, so comparing two results also covers what is
  // read there. The filler -99 is not among the bytes these tests store, which makes a position
  // the read left untouched show up.
  std::vector<Digit> buffer(number.Count() + 5, -99);
  EXPECT_TRUE(ReadDigitRange(number, 0, number.Count() + 4, buffer.data()));
  // Working order yields the least significant digit first, so the buffer is turned round to make
  // index 0 position 0. Ascending(30) stores 1 first and 30 last, which puts 30 at position 0 and
  // 1 at position 29.
  if (number.InWorkingOrder()) std::reverse(buffer.begin(), buffer.end());
  return buffer;
}

TEST_F(LongNumberTest, NewNumberTakesASlotOrLivesInAFile) {
  LongNumber inSlot = CreateNumber();
  EXPECT_NE(inSlot.Store(), NumberStore::kWithoutSlot);
  EXPECT_EQ(inSlot.Store(), NumberStore::kInSlot);
  EXPECT_EQ(inSlot.Capacity(), 10000u);
  EXPECT_NE(ViewNumber(inSlot).slot, nullptr);
  EXPECT_EQ(inSlot.Count(), 0u);
  EXPECT_TRUE(inSlot.InWorkingOrder());
  EXPECT_EQ(ViewNumber(inSlot).file, kInvalidFile);
  EXPECT_TRUE(ViewNumber(inSlot).fileName.empty());

  // From here to the end of the test no large slot is free, so the next number has to do without
  // one. That is logged once, but it is not a failure: the number is still usable.
  AllLargeSlotsTaken full;
  Mark();
  LongNumber withoutSlot = CreateNumber();
  EXPECT_EQ(
      RecordsSinceMark(),
      std::vector<LogRecord>{ErrorRecord(u"LocalAlloc() function fail 2")});
  EXPECT_EQ(withoutSlot.Store(), NumberStore::kWithoutSlot);
  EXPECT_NE(withoutSlot.Store(), NumberStore::kInSlot);
  EXPECT_EQ(withoutSlot.Capacity(), 0u);
  EXPECT_EQ(ViewNumber(withoutSlot).slot, nullptr);
  EXPECT_EQ(ViewNumber(withoutSlot).file, kInvalidFile);
  // Neither number has a digit yet, and a file is made only when there is something to put in it.
  EXPECT_TRUE(TempDigitFiles().empty());
}

// A clone in a slot adds a holder to the slot's counter instead of copying digits. The counter
// goes 2, 1, 0 whichever of the two is released first, and the digits stay readable until it
// reaches 0.
TEST_F(LongNumberTest, CloneInSlotSharesTheSlotUntilItsLastHolderGoes) {
  for (bool cloneGoesFirst : {false, true}) {
    SCOPED_TRACE(cloneGoesFirst ? "clone released first" : "source first");
    LongNumber source = MakeNumber(Held::kInSlot, Ascending(30));
    LongNumber clone = CloneNumber(source);
    EXPECT_EQ(ViewNumber(clone).slot, ViewNumber(source).slot);
    EXPECT_EQ(SlotHolders(ViewNumber(source).slot), 2u);
    EXPECT_EQ(clone.Store(), NumberStore::kInSlot);
    EXPECT_EQ(clone.Count(), 30u);
    EXPECT_EQ(ViewNumber(clone).file, kInvalidFile);
    // One store: a digit written through the clone is seen by the source.
    const Digit seven = 7;
    ASSERT_TRUE(WriteDigitRange(clone, 0, 0, &seven));
    EXPECT_EQ(Digits(source)[0], 7);

    // Kept apart from both numbers, because the counter is still read after each of them has let
    // go of the slot.
    Digit* const slot = ViewNumber(source).slot;
    LongNumber& first = cloneGoesFirst ? clone : source;
    LongNumber& second = cloneGoesFirst ? source : clone;
    ReleaseNumber(first);
    EXPECT_EQ(SlotHolders(slot), 1u);
    EXPECT_EQ(Digits(second)[0], 7);
    ReleaseNumber(second);
    EXPECT_EQ(SlotHolders(slot), 0u);
  }
}

// Digits in a file are not shared: the clone gets a second file with the same bytes under another
// name. Its store equals the source's, so the clone of a spilled number reports kSpilled although
// it holds no slot.
TEST_F(LongNumberTest, CloneOfANumberInAFileGetsItsOwnCopy) {
  for (State state : {State::kSpilled, State::kWithoutSlot}) {
    SCOPED_TRACE(StateName(state));
    LongNumber source = MakeInState(state, 1);
    Mark();
    LongNumber clone = CloneNumber(source);
    EXPECT_TRUE(RecordsSinceMark().empty());
    EXPECT_EQ(clone.Store(), source.Store());
    EXPECT_EQ(clone.Capacity(), source.Capacity());
    EXPECT_EQ(ViewNumber(clone).slot, nullptr);
    EXPECT_NE(clone.Store(), NumberStore::kInSlot);
    EXPECT_EQ(clone.Count(), source.Count());
    EXPECT_NE(ViewNumber(clone).fileName, ViewNumber(source).fileName);
    EXPECT_EQ(FileBytes(clone), FileBytes(source));

    // Position 0 of the source holds 5 for the spilled number and 30 for the other, so a 7 written
    // through to a shared file would change this result.
    const std::vector<Digit> before = Digits(source);
    const Digit seven = 7;
    ASSERT_TRUE(WriteDigitRange(clone, 0, 0, &seven));
    EXPECT_EQ(Digits(source), before);
  }
}

TEST_F(LongNumberTest, AssignCopiesDigitsAndKeepsTheDestinationsOwnStorage) {
  const State states[] = {State::kInSlot, State::kSpilled, State::kWithoutSlot};
  for (State from : states) {
    for (State to : states) {
      SCOPED_TRACE(testing::Message()
                   << StateName(from) << " into " << StateName(to));
      LongNumber source = MakeInState(from, 1);
      // Starting at -40 instead of 1 makes each destination byte differ from the source byte at
      // the same place by 41, so digits left over from before the assignment cannot pass for
      // copied ones.
      LongNumber destination = MakeInState(to, -40);
      // The slot, handle and name are noted before the assignment, to show later that it reuses
      // what the destination already owned rather than replacing it.
      Digit* const ownSlot = ViewNumber(destination).slot;
      const PlatFile ownFile = ViewNumber(destination).file;
      const Text16 ownName = ViewNumber(destination).fileName;
      const std::vector<Digit> sourceBytes = StoredBytes(source);
      Mark();

      AssignNumber(destination, source);
      EXPECT_TRUE(RecordsSinceMark().empty());
      EXPECT_EQ(destination.Count(), source.Count());
      EXPECT_EQ(destination.Store(), source.Store());
      EXPECT_EQ(Digits(destination), Digits(source));
      EXPECT_EQ(StoredBytes(source), sourceBytes);
      // This also holds when the digits end up in a file: a slot the destination owned stays with
      // it even if its store then reads kWithoutSlot. A null slot therefore cannot be inferred
      // from the store.
      if (ownSlot != nullptr) {
        EXPECT_EQ(ViewNumber(destination).slot, ownSlot);
      }
      // A file stays open under its name even when the digits now lie in the slot, as after
      // assigning a number in its slot to a spilled one.
      if (ownFile != kInvalidFile) {
        EXPECT_EQ(ViewNumber(destination).file, ownFile);
        EXPECT_EQ(ViewNumber(destination).fileName, ownName);
      }
      // Unlike a clone, an assigned number never joins the source's slot. It has its own with a
      // single holder, and a destination that had none is given one here.
      if (from == State::kInSlot) {
        EXPECT_EQ(destination.Store(), NumberStore::kInSlot);
        EXPECT_NE(ViewNumber(destination).slot, ViewNumber(source).slot);
        EXPECT_EQ(SlotHolders(ViewNumber(destination).slot), 1u);
      } else {
        EXPECT_NE(destination.Store(), NumberStore::kInSlot);
        EXPECT_EQ(FileBytes(destination), FileBytes(source));  // bytes, length
      }
      // A spilled source passes on hasSlot, and with it a slot of its own.
      if (from == State::kSpilled) {
        EXPECT_NE(ViewNumber(destination).slot, nullptr);
      }
    }
  }
}

TEST_F(LongNumberTest, AssignToItselfChangesNothing) {
  for (State state : {State::kInSlot, State::kWithoutSlot}) {
    SCOPED_TRACE(StateName(state));
    LongNumber number = MakeInState(state, 1);
    const std::vector<Digit> bytes = StoredBytes(number);
    const PlatFile file = ViewNumber(number).file;
    Mark();
    AssignNumber(number, number);
    EXPECT_EQ(StoredBytes(number), bytes);
    EXPECT_EQ(ViewNumber(number).file, file);
    // The number without a slot must still have exactly its one file, and the number in its slot
    // must not have gained one.
    EXPECT_EQ(TempDigitFiles().size(), file == kInvalidFile ? 0u : 1u);
    EXPECT_TRUE(RecordsSinceMark().empty());
  }
}

enum class Copy : std::uint8_t { kClone, kAssign };

// One way for a copy to go wrong, with the exact log records it must leave and whether the
// destination still ends up with an open file.
struct CopyFailure {
  const char* name;
  Copy copy;
  bool emptySource;  // an empty number without slot, else 30 digits in a file
  std::function<void()> arm;
  std::vector<LogRecord> records;
  bool destinationHasFile;
};

// Failures are only logged; the copy keeps the source's count.
TEST_F(LongNumberTest, FailedCopyIsLoggedAndTheCopyStaysUsable) {
  const LogRecord createFail =
      ErrorRecord(u"CreateFile() function fail", kDenied);
  // Only the copying of the data fails here; the destination's file has been opened by then, so
  // these cases expect it to have one.
  const auto failCopy = [] {
    FaultFailNth(FaultCall::kCopyFileData, 1, kNoSpace);
  };
  const auto failOpen = [] { FaultFailNth(FaultCall::kOpenFile, 1, kDenied); };
  const CopyFailure failures[] = {
      {"clone of a number without digits or file",
       Copy::kClone,
       true,
       [] {},
       {ErrorRecord(u"Copy file fail 1")},
       true},
      {"assign of a number without digits or file",
       Copy::kAssign,
       true,
       [] {},
       {ErrorRecord(u"Copy file fail")},
       true},
      {"clone, copy fails",
       Copy::kClone,
       false,
       failCopy,
       {ErrorRecord(u"Copy file fail 1")},
       true},
      {"assign, copy fails",
       Copy::kAssign,
       false,
       failCopy,
       {ErrorRecord(u"Copy file fail")},
       true},
      {"clone, no file", Copy::kClone, false, failOpen, {createFail}, false},
      {"assign, no file", Copy::kAssign, false, failOpen, {createFail}, false},
  };
  for (const CopyFailure& failure : failures) {
    SCOPED_TRACE(failure.name);
    LongNumber source = failure.emptySource
                            ? MakeEmptyNumber(Held::kInFile)
                            : MakeNumber(Held::kInFile, Ascending(30));
    LongNumber destination = CreateNumber();  // replaced by the clone
    Mark();
    // Armed only after the source is built, because the source opens a file of its own and would
    // otherwise use up the fault meant for the copy.
    failure.arm();
    if (failure.copy == Copy::kClone) {
      // Gives back the slot taken by CreateNumber before the clone is made, so that the clone is
      // moved onto an empty number.
      ReleaseNumber(destination);
      destination = CloneNumber(source);
    } else {
      AssignNumber(destination, source);
    }
    EXPECT_EQ(RecordsSinceMark(), failure.records);
    EXPECT_EQ(destination.Count(), source.Count());
    EXPECT_NE(destination.Store(), NumberStore::kInSlot);
    EXPECT_EQ(ViewNumber(destination).file != kInvalidFile,
              failure.destinationHasFile);
    if (failure.emptySource) {
      EXPECT_TRUE(FileBytes(destination).empty());
      // An empty copy grows like any number.
      const Digit one = 1;
      EXPECT_TRUE(AppendDigits(destination, 0, 0, &one));
      EXPECT_EQ(Digits(destination)[0], 1);
    }
  }
}

// A file copy that stops part-way leaves the destination's file with the
// source's bytes up to there and its own earlier bytes after them; reads
// past the end of that file fail. The count is the source's either way.
TEST_F(LongNumberTest, ACopyFailedPartWayLeavesTheSourcesBytesInFront) {
  for (const Copy copy : {Copy::kClone, Copy::kAssign}) {
    SCOPED_TRACE(copy == Copy::kClone ? "clone" : "assign");
    const std::vector<Digit> source = Ascending(30);
    const std::vector<Digit> earlier = Ascending(50, 60);
    LongNumber from = MakeNumber(Held::kInFile, source);
    LongNumber destination = MakeNumber(Held::kInFile, earlier);
    Mark();
    FaultInterruptNth(FaultCall::kCopyWriteAt, 1, 10, kNoSpace);
    if (copy == Copy::kClone) {
      ReleaseNumber(destination);
      destination = CloneNumber(from);
    } else {
      AssignNumber(destination, from);
    }
    EXPECT_EQ(
        RecordsSinceMark(),
        std::vector<LogRecord>{ErrorRecord(
            copy == Copy::kClone ? u"Copy file fail 1" : u"Copy file fail")});
    EXPECT_EQ(destination.Count(), 30u);
    std::vector<Digit> expected(source.begin(), source.begin() + 10);
    if (copy == Copy::kAssign) {
      expected.insert(expected.end(), earlier.begin() + 10, earlier.end());
    }
    EXPECT_EQ(FileBytes(destination), expected);
  }
}

struct NoSlotAssign {
  const char* name;
  State from;
  std::uint32_t count;  // digits of the source
  std::function<void()> arm;
  std::vector<LogRecord> extraRecords;  // after the two slot records
  NumberStore storeAfter;
  std::uint32_t countAfter;
  bool fileAfter;
};

// With no large slot left the destination holds the digits in its file; it
// never claims digits in a slot it does not have.
TEST_F(LongNumberTest, AssignWithNoSlotLeftKeepsTheDigitsInAFile) {
  // The count left after a failure is the number of digits that reached the file: 0 when no file
  // could be opened, 10 when the write stops after 10 of 30 bytes. The spilled case keeps kSpilled
  // as its store without owning a slot.
  const NoSlotAssign cases[] = {
      {"source in slot",
       State::kInSlot,
       30,
       [] {},
       {},
       NumberStore::kWithoutSlot,
       30,
       true},
      {"empty source in slot",
       State::kInSlot,
       0,
       [] {},
       {},
       NumberStore::kWithoutSlot,
       0,
       false},
      {"source in slot, no file",
       State::kInSlot,
       30,
       [] { FaultFailNth(FaultCall::kOpenFile, 1, kDenied); },
       {ErrorRecord(u"CreateFile() function fail", kDenied)},
       NumberStore::kWithoutSlot,
       0,
       false},
      {"source in slot, short write",
       State::kInSlot,
       30,
       [] { FaultShortNth(FaultCall::kWriteAt, 1, 10, kNoSpace); },
       {ErrorRecord(u"WriteFile() function fail", kNoSpace)},
       NumberStore::kWithoutSlot,
       10,
       true},
      {"spilled source",
       State::kSpilled,
       10005,
       [] {},
       {},
       NumberStore::kSpilled,
       10005,
       true},
  };
  for (const NoSlotAssign& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the slots are taken, since each source needs one. The count decides whether
    // it spills: 30 digits stay in the slot, 10005 do not.
    LongNumber source = MakeNumber(Held::kInSlot, Ascending(c.count));
    AllLargeSlotsTaken full;
    LongNumber destination = CreateNumber();  // no slot
    // Set after the destination is created, so the records of its own missing slot are not counted
    // with those of the assignment.
    Mark();
    c.arm();

    AssignNumber(destination, source);
    // The assignment tries for a slot again and logs two records before any file failure. Texts
    // are compared letter by letter, so these must match the logged wording exactly.
    std::vector<LogRecord> records = {
        ErrorRecord(u"LocalAlloc() function fail 2"),
        ErrorRecord(u"LocalAlloc() funcion fail 3")};
    records.insert(records.end(), c.extraRecords.begin(), c.extraRecords.end());
    EXPECT_EQ(RecordsSinceMark(), records);
    EXPECT_EQ(ViewNumber(destination).slot, nullptr);
    EXPECT_NE(destination.Store(), NumberStore::kInSlot);
    EXPECT_EQ(destination.Store(), c.storeAfter);
    EXPECT_EQ(destination.Count(), c.countAfter);
    EXPECT_EQ(ViewNumber(destination).file != kInvalidFile, c.fileAfter);
    // Only the leading countAfter bytes are compared, so a short write must leave the first 10
    // source bytes, in order. The count never exceeds the source's, which keeps the end iterator
    // in range.
    const std::vector<Digit> sourceBytes = StoredBytes(source);
    EXPECT_EQ(FileBytes(destination),
              std::vector<Digit>(sourceBytes.begin(),
                                 sourceBytes.begin() + c.countAfter));

    // It goes on as a number in a file, even once slots are free again.
    full.Release();
    const Digit five = 5;
    EXPECT_TRUE(AppendDigits(destination, 0, 0, &five));
    EXPECT_NE(destination.Store(), NumberStore::kInSlot);
    EXPECT_EQ(Digits(destination)[0], 5);
  }
}

TEST_F(LongNumberTest, ReleaseGivesBackSlotAndFileOnceOnly) {
  // One digit more than a slot holds, the smallest count that gives the number both a slot and a
  // file.
  LongNumber spilled = MakeNumber(Held::kInSlot, Ascending(10001));
  Digit* const slot = ViewNumber(spilled).slot;
  ASSERT_EQ(TempDigitFiles().size(), 1u);
  ReleaseNumber(spilled);
  EXPECT_EQ(SlotHolders(slot), 0u);
  EXPECT_TRUE(TempDigitFiles().empty());

  // A repeated release must not take the slot from its other holder.
  LongNumber source = MakeNumber(Held::kInSlot, Ascending(30));
  LongNumber clone = CloneNumber(source);
  ReleaseNumber(source);
  // The first release takes the counter from 2 to 1. Had the number not forgotten its slot, this
  // one would take it to 0 while the clone still reads from it.
  ReleaseNumber(source);
  EXPECT_EQ(SlotHolders(ViewNumber(clone).slot), 1u);
  EXPECT_EQ(Digits(clone)[29], 1);
}

// A number gives its slot and its file back when it ends. A move hands both
// on and leaves the source empty; a number moved onto gives its own back
// first.
TEST_F(LongNumberTest, ANumberEndsByItselfAndAMoveHandsItsStorageOn) {
  // Declared outside the block so that the counter can be checked once the number has ended.
  Digit* slot = nullptr;
  {
    const LongNumber spilled = MakeNumber(Held::kInSlot, Ascending(10001));
    slot = ViewNumber(spilled).slot;
    ASSERT_EQ(TempDigitFiles().size(), 1u);
  }
  EXPECT_EQ(SlotHolders(slot), 0u);
  EXPECT_TRUE(TempDigitFiles().empty());

  LongNumber source = MakeNumber(Held::kInSlot, Ascending(10001));
  slot = ViewNumber(source).slot;
  const std::string name = NameOf(source);
  const std::vector<Digit> bytes = FileBytes(source);
  LongNumber moved = std::move(source);
  EXPECT_EQ(source.Store(), NumberStore::kWithoutSlot);
  EXPECT_EQ(ViewNumber(source).slot, nullptr);
  EXPECT_EQ(ViewNumber(source).file, kInvalidFile);
  EXPECT_TRUE(ViewNumber(source).fileName.empty());
  EXPECT_EQ(source.Count(), 0u);
  EXPECT_EQ(ViewNumber(moved).slot, slot);
  EXPECT_EQ(moved.Count(), 10001u);
  EXPECT_EQ(NameOf(moved), name);
  EXPECT_EQ(FileBytes(moved), bytes);
  EXPECT_EQ(SlotHolders(slot), 1u);

  LongNumber other = MakeNumber(Held::kInSlot, Ascending(30));
  Digit* const otherSlot = ViewNumber(other).slot;
  other = std::move(moved);
  EXPECT_EQ(SlotHolders(otherSlot), 0u);
  EXPECT_EQ(ViewNumber(other).slot, slot);
  EXPECT_EQ(FileBytes(other), bytes);
  // Exactly one file is left, under the name the first number gave it: two moves neither copied
  // nor deleted it.
  EXPECT_EQ(TempDigitFiles(), std::vector<std::string>{name});
  EXPECT_EQ(ViewNumber(moved).file, kInvalidFile);
}

// A temporary file that cannot be deleted is logged like the other file
// failures, with the platform's code, whether the number is released early
// or ends by itself; the slot still goes back.
TEST_F(LongNumberTest, AFailedDeleteIsLogged) {
  for (const bool released : {true, false}) {
    SCOPED_TRACE(released ? "released" : "ended");
    std::string name;
    {
      LongNumber spilled = MakeNumber(Held::kInSlot, Ascending(10001));
      // Taken while the number still has its name, which is needed to find and remove the file
      // left behind.
      name = NameOf(spilled);
      Mark();
      FaultFailNth(FaultCall::kDeleteFile, 1, kDenied);
      if (released) ReleaseNumber(spilled);
    }
    // The block has closed, so in the released case the number has also ended. A single record,
    // with the file still there, shows that its end did not try to delete the file again.
    EXPECT_EQ(RecordsSinceMark(), std::vector<LogRecord>{ErrorRecord(
                                      u"DeleteFile() function fail", kDenied)});
    EXPECT_EQ(LargeSlotsInUse(), 0u);
    EXPECT_EQ(TempDigitFiles(), std::vector<std::string>{name});
    // Clears the leftover file, or the next pass would find two names in its list.
    std::remove(name.c_str());
  }
}

}  // namespace
