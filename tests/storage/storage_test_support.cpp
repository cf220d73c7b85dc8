// Implementation of the long-number test helpers.
#include "tests/storage/storage_test.h"

#include <algorithm>
#include <filesystem>

#include "storage/digit_reversal.h"

// Builds numbers in a chosen storage state and reads their bytes back as they lie. The state is
// settled when the empty number is created, with large slots free or all taken, and the digits are
// appended afterwards. Reading back asks where the digits lie now, since a number begun in a slot
// may have spilled.
const char* HeldName(Held held) {
  return held == Held::kInSlot ? "in slot" : "in file";
}

LongNumber MakeEmptyNumber(Held held) {
  if (held == Held::kInSlot) return CreateNumber();
  // Holds the slots only until the return, so later numbers can have one again.
  AllLargeSlotsTaken full;
  return CreateNumber();
}

// Stored most significant first, the bytes go in reversed and are then
// reversed with the order, as ReverseDigits leaves a number.
LongNumber MakeNumber(Held held, const std::vector<Digit>& stored,
                      bool mostSignificantFirst) {
  LongNumber number = MakeEmptyNumber(held);
  std::vector<Digit> bytes = stored;
  if (mostSignificantFirst) std::reverse(bytes.begin(), bytes.end());
  if (!bytes.empty()) {
    const auto last = static_cast<std::uint32_t>(bytes.size() - 1);
    EXPECT_TRUE(AppendDigits(number, 0, last, bytes.data()));
  }
  // An empty number without a file has nothing to reverse; it reads as zeros
  // in either order.
  if (mostSignificantFirst && (number.DigitsInSlot() || number.HasFile())) {
    EXPECT_TRUE(ReverseDigits(number));
  }
  return number;
}

std::vector<Digit> Ascending(std::uint32_t n, Digit from) {
  std::vector<Digit> bytes(n);
  for (std::uint32_t k = 0; k < n; ++k) {
    // Repeats after 100 bytes: from 1 the values run 1 to 100, then start over at 1.
    bytes[k] = static_cast<Digit>(from + static_cast<Digit>(k % 100));
  }
  return bytes;
}

std::vector<Digit> FileBytes(const LongNumber& number) {
  if (ViewNumber(number).fileName.empty()) return {};
  const std::string bytes = ReadWholeFile(NameOf(number));
  return std::vector<Digit>(bytes.begin(), bytes.end());
}

std::vector<Digit> StoredBytes(const LongNumber& number) {
  if (number.DigitsInSlot()) {
    const Digit* slot = ViewNumber(number).slot;
    return std::vector<Digit>(slot, slot + number.Count());
  }
  return FileBytes(number);
}

std::vector<Digit> DigitsByPosition(const LongNumber& number,
                                    std::uint32_t positions) {
  std::vector<Digit> digits(positions, -99);
  for (std::uint32_t p = 0; p < positions; ++p) {
    EXPECT_TRUE(ReadDigitRange(number, p, p, &digits[p])) << "position " << p;
  }
  return digits;
}

std::uint32_t SlotHolders(const Digit* slot) {
  const WorkPool& pool = ViewWorkPool();
  // Counts slots back from the pool's end: the last large slot gives j = 1 and the last counter.
  // The pointer must be the start of a large slot.
  const auto j = static_cast<std::uint32_t>(pool.end - slot) / kLargeSlotBytes;
  return pool.useCount[kSmallSlotCount + kLargeSlotCount - j];
}

std::string NameOf(const LongNumber& number) {
  return Utf8(ViewNumber(number).fileName);
}
