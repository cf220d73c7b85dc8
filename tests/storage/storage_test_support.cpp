// Implementation of the long-number test helpers.
#include "tests/storage/storage_test.h"

#include <filesystem>

const char* HeldName(Held held) {
  return held == Held::kInSlot ? "in slot" : "in file";
}

LongNumber MakeEmptyNumber(Held held) {
  if (held == Held::kInSlot) return CreateNumber();
  AllLargeSlotsTaken full;
  return CreateNumber();
}

LongNumber MakeNumber(Held held, const std::vector<Digit>& stored,
                      std::uint8_t order) {
  LongNumber number = MakeEmptyNumber(held);
  if (!stored.empty()) {
    const auto last = static_cast<std::uint32_t>(stored.size() - 1);
    EXPECT_TRUE(AppendDigits(number, 0, last, stored.data()));
  }
  number.order = order;
  return number;
}

std::vector<Digit> Ascending(std::uint32_t n, Digit from) {
  std::vector<Digit> bytes(n);
  for (std::uint32_t k = 0; k < n; ++k) {
    bytes[k] = static_cast<Digit>(from + static_cast<Digit>(k % 100));
  }
  return bytes;
}

std::vector<Digit> FileBytes(const LongNumber& number) {
  if (number.fileName.empty()) return {};
  const std::string bytes = ReadWholeFile(NameOf(number));
  return std::vector<Digit>(bytes.begin(), bytes.end());
}

std::vector<Digit> StoredBytes(const LongNumber& number) {
  if (number.inSlot == 1 && number.slot != nullptr) {
    return std::vector<Digit>(number.slot, number.slot + number.count);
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
  const auto j =
      static_cast<std::uint32_t>(gWorkPool.end - slot) / kLargeSlotBytes;
  return gWorkPool.useCount[kSmallSlotCount + kLargeSlotCount - j];
}

std::string NameOf(const LongNumber& number) { return Utf8(number.fileName); }
