// The carry walk of one block of a digit-wise operation (adding, subtracting,
// doubling): position k, from 0 (the least significant) up, takes the value
// of its operands plus the carry from position k-1, keeps v - 10*trunc(v/10)
// and carries trunc(v/10) on. Truncating toward zero keeps the digit's sign
// that of v.
#pragma once

#include <array>
#include <cstdint>

#include "arith/result_frame.h"
#include "storage/digit.h"

// The digit and carry of each v = value + carry, indexed by v's byte: one
// load instead of a division on the walk's path.
struct DigitAndCarry {
  Digit digit;
  Digit carry;
};
inline constexpr auto kDigitAndCarry = [] {
  std::array<DigitAndCarry, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    const auto v = static_cast<Digit>(byte);
    const auto q = static_cast<Digit>(v / 10);
    table[byte] = {static_cast<Digit>(v - 10 * q), q};
  }
  return table;
}();

// One position: v = value + carry as a digit; writes its digit
// v - 10*trunc(v/10) and returns the carry trunc(v/10) onward.
inline Digit WalkDigit(int value, Digit carry, Digit* digit) {
  const DigitAndCarry& entry =
      kDigitAndCarry[static_cast<std::uint8_t>(value + carry)];
  *digit = entry.digit;
  return entry.carry;
}

// Walks the kBlockDigits positions of a block into out, position k taking
// valueAt(k) (an int from the operands, which out must not overlap) and the
// carry into position 0 given; returns the carry out of the last position.
//
// A single walk waits on every position's division, so the block runs as
// four stretches side by side. Each stretch above the first starts from the
// carry that the positions just below it give when walked from 0; a carry
// rarely travels that far. Once the stretch below is done its true carry is
// known, and a stretch whose guess differs is walked again from it, so the
// digits and the carry out are those of the single walk.
template <typename ValueAt>
Digit WalkBlock(ValueAt valueAt, Digit carry, Digit* out) {
  constexpr std::uint32_t kStretches = 4;
  constexpr std::uint32_t kLength = kBlockDigits / kStretches;
  constexpr std::uint32_t kGuessPositions = 8;
  static_assert(kBlockDigits % kStretches == 0 && kGuessPositions <= kLength);

  // guess[s]: the carry into stretch s; the top positions of stretch s-1
  // walked from 0 give it for s >= 1.
  Digit guess[kStretches] = {carry};
  for (std::uint32_t k = kLength - kGuessPositions; k < kLength; ++k) {
    for (std::uint32_t s = 1; s < kStretches; ++s) {
      Digit unkept;
      guess[s] = WalkDigit(valueAt((s - 1) * kLength + k), guess[s], &unkept);
    }
  }
  Digit running[kStretches];
  for (std::uint32_t s = 0; s < kStretches; ++s) running[s] = guess[s];
  for (std::uint32_t k = 0; k < kLength; ++k) {
    for (std::uint32_t s = 0; s < kStretches; ++s) {
      const std::uint32_t at = s * kLength + k;
      running[s] = WalkDigit(valueAt(at), running[s], out + at);
    }
  }
  for (std::uint32_t s = 1; s < kStretches; ++s) {
    if (running[s - 1] == guess[s]) continue;
    Digit c = running[s - 1];
    for (std::uint32_t at = s * kLength; at < (s + 1) * kLength; ++at) {
      c = WalkDigit(valueAt(at), c, out + at);
    }
    running[s] = c;
  }
  return running[kStretches - 1];
}
