// Test helpers for the digit-wise operations: numbers made from digit lists
// (position 0 first), read back the same way, forced into files, and an exact
// value oracle on plain integer digit arrays.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "storage/long_number.h"
#include "storage/work_pool.h"

using Positions = std::vector<int>;  // digit of position 0, 1, 2, ...

// count digits, all zero but the (position, digit) pairs given.
Positions Sparse(std::uint32_t count,
                 std::initializer_list<std::pair<std::uint32_t, int>> digits);

// A number in working order holding the digits (in a slot when one is free).
LongNumber MakeNumber(const Positions& digits);
// The number's digits, position 0 first, count of them.
Positions DigitsOf(const LongNumber& number);

// Takes every free slot of the kind but leaveFree for its lifetime.
class SlotsTaken {
 public:
  explicit SlotsTaken(SlotKind kind, std::uint32_t leaveFree = 0);
  ~SlotsTaken();
  SlotsTaken(const SlotsTaken&) = delete;
  SlotsTaken& operator=(const SlotsTaken&) = delete;
  // Gives the slots back before the object ends.
  void Release();

 private:
  SlotKind kind_;
  std::vector<Digit*> taken_;
};

// Takes every free large slot, so new numbers live in files.
class AllLargeSlotsTaken : public SlotsTaken {
 public:
  AllLargeSlotsTaken() : SlotsTaken(SlotKind::kLarge) {}
};

// Takes every free small slot, so no scratch buffer can be had.
class AllSmallSlotsTaken : public SlotsTaken {
 public:
  AllSmallSlotsTaken() : SlotsTaken(SlotKind::kSmall) {}
};

// Exact oracle: the carry out of position 0 after bringing the integer digit
// array (position 0 first, any magnitudes) into digits 0..9 with floor
// division; *allZero tells whether every resulting digit is 0. So a value is
// exactly c * 10^length with c the result, iff *allZero.
std::int64_t CarryOutOfValue(std::vector<std::int64_t> digits, bool* allZero);

// True when the integer digit array (position 0 first) has a value of lo..hi
// units of its last position (lo <= 0 <= hi, both small).
bool ValueWithinUnits(std::vector<std::int64_t> digits, std::int64_t lo,
                      std::int64_t hi);

// The ordinary digits (0..9) of a non-negative signed-digit value, carries
// taken with floor division from the last position; a carry out of position 0
// is dropped.
Positions NormalizedDigits(const Positions& digits);

// The fraction digits of a known constant from the test data folder
// ("pi.txt", "sqrt-half.txt"), as digit values.
Positions KnownFractionDigits(const std::string& file);

// Random signed digits in -9..9.
Positions RandomDigits(std::uint32_t count, std::uint32_t seed);
