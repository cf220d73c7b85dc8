// Digit-list helpers and the integer-array value oracle.
#include "tests/support/digit_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "storage/digit_transfer.h"
#include "storage/work_pool.h"

Positions Sparse(std::uint32_t count,
                 std::initializer_list<std::pair<std::uint32_t, int>> digits) {
  Positions out(count, 0);
  for (const auto& [position, digit] : digits) out.at(position) = digit;
  return out;
}

LongNumber MakeNumber(const Positions& digits) {
  LongNumber number = CreateNumber();
  // In working order the first appended byte becomes the least significant
  // position, so the bytes go in from the last position to the first.
  std::vector<Digit> stored(digits.rbegin(), digits.rend());
  for (std::size_t at = 0; at < stored.size(); at += 100) {
    const std::size_t n = std::min<std::size_t>(100, stored.size() - at);
    EXPECT_TRUE(AppendDigits(number, 0, static_cast<std::uint32_t>(n - 1),
                             stored.data() + at));
  }
  return number;
}

Positions DigitsOf(const LongNumber& number) {
  if (number.Count() == 0) return {};
  std::vector<Digit> buffer(number.Count());
  EXPECT_TRUE(ReadDigitRange(number, 0, number.Count() - 1, buffer.data()));
  Positions out(buffer.begin(), buffer.end());
  // In working order buffer index k holds position count-1-k.
  if (number.InWorkingOrder()) std::reverse(out.begin(), out.end());
  return out;
}

SlotsTaken::SlotsTaken(SlotKind kind, std::uint32_t leaveFree) : kind_(kind) {
  const std::uint32_t total =
      kind == SlotKind::kSmall ? kSmallSlotCount : kLargeSlotCount;
  while (taken_.size() + leaveFree < total) {
    Digit* slot = AllocSlot(kind);
    if (slot == nullptr) break;
    taken_.push_back(slot);
  }
}

SlotsTaken::~SlotsTaken() { Release(); }

void SlotsTaken::Release() {
  for (Digit* slot : taken_) FreeSlot(slot, kind_);
  taken_.clear();
}

namespace {

// Brings integer digits (position 0 first, any magnitudes) into 0..9 in place
// with floor division from the last position; returns the carry out of
// position 0.
std::int64_t FloorDigits(std::vector<std::int64_t>& digits) {
  std::int64_t carry = 0;
  for (std::size_t p = digits.size(); p-- > 0;) {
    const std::int64_t v = digits[p] + carry;
    std::int64_t q = v / 10;
    std::int64_t d = v - 10 * q;
    if (d < 0) d += 10, q -= 1;
    digits[p] = d;
    carry = q;
  }
  return carry;
}

}  // namespace

std::int64_t CarryOutOfValue(std::vector<std::int64_t> digits, bool* allZero) {
  const std::int64_t carry = FloorDigits(digits);
  *allZero = std::all_of(digits.begin(), digits.end(),
                         [](std::int64_t d) { return d == 0; });
  return carry;
}

bool ValueWithinUnits(std::vector<std::int64_t> digits, std::int64_t lo,
                      std::int64_t hi) {
  if (digits.empty()) return lo <= 0 && 0 <= hi;
  // Shift the value by -lo units; it must then be a single last digit 0..hi-lo.
  digits.back() -= lo;
  if (FloorDigits(digits) != 0 || digits.back() > hi - lo) return false;
  return std::all_of(digits.begin(), digits.end() - 1,
                     [](std::int64_t d) { return d == 0; });
}

Positions RandomDigits(std::uint32_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> digit(-9, 9);
  Positions out(count);
  for (int& d : out) d = digit(random);
  return out;
}

Positions NormalizedDigits(const Positions& digits) {
  std::vector<std::int64_t> wide(digits.begin(), digits.end());
  FloorDigits(wide);
  return Positions(wide.begin(), wide.end());
}

Positions KnownFractionDigits(const std::string& file) {
  std::ifstream in(std::string(DF_TEST_DATA_DIR) + "/" + file);
  std::string text;
  std::getline(in, text);
  Positions digits;
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return digits;
  for (std::size_t k = point + 1; k < text.size(); ++k) {
    if (text[k] >= '0' && text[k] <= '9') digits.push_back(text[k] - '0');
  }
  return digits;
}
