// The carry walk of one block of a digit-wise operation (adding, subtracting,
// doubling): position k, from 0 (the least significant) up, takes the value
// of its operands plus the carry from position k-1, keeps v - 10*trunc(v/10)
// and carries trunc(v/10) on. Truncating toward zero keeps the digit's sign
// that of v.
#pragma once

#include <algorithm>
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

// The same walk on whole vectors of positions. A position's carry depends only
// on the carry into it, so the carries are found by repeated passes: each pass
// computes every position's carry out from the carries the previous pass gave
// into it, all positions at once. After n passes the carries into positions
// 0..n are those of the single walk, and a pass that changes no carry has
// reached them everywhere: the recurrence from the carry into position 0 has
// only one solution. Carries seldom travel more than a few positions, so a
// few passes settle a block; a block that has not settled after
// kMostCarryPasses is walked one position at a time instead.

// Lanes of the vector walk: the block padded to a whole number of 16-byte
// vectors, so that the loops need no scalar remainder. Padding lanes hold
// value 0 and never reach a position below them.
inline constexpr std::uint32_t kWalkLanes = 112;
inline constexpr int kMostCarryPasses = 6;
using WalkLanes = std::array<Digit, kWalkLanes>;

// The vector passes take values of at most kLaneValueBound in magnitude and a
// carry into position 0 of at most kLaneCarryBound: carries then stay within
// -2..2, every v = value + carry within -22..22, and trunc(v/10) is a count of
// compares, which vectorise on bytes. A block beyond either bound (never one
// of digits in -10..10, nor one after it) is walked one position at a time:
// a block of larger values can pass on a carry up to 12.
inline constexpr int kLaneValueBound = 20;
inline constexpr int kLaneCarryBound = 2;

// trunc(v/10) for |v| <= 29.
constexpr Digit SmallTruncatedTenth(Digit v) {
  return static_cast<Digit>((v > 9) + (v > 19) - (v < -9) - (v < -19));
}
inline constexpr bool kSmallTruncatedTenthExact = [] {
  for (int v = -29; v <= 29; ++v) {
    if (SmallTruncatedTenth(static_cast<Digit>(v)) != v / 10) return false;
  }
  return true;
}();
static_assert(kSmallTruncatedTenthExact);

using WalkCarries = std::array<Digit, kWalkLanes + 1>;

// True when every value is within kLaneValueBound and the carry within
// kLaneCarryBound.
inline bool WithinLaneBounds(const WalkLanes& values, Digit carry) {
  if (carry < -kLaneCarryBound || carry > kLaneCarryBound) return false;
  Digit outside = 0;
  for (std::uint32_t k = 0; k < kWalkLanes; ++k) {
    outside = static_cast<Digit>(outside | (values[k] > kLaneValueBound) |
                                 (values[k] < -kLaneValueBound));
  }
  return outside == 0;
}

// One pass: carry[k+1] becomes the carry out of position k walked with
// carry[k] into it, for every position at once. True when some carry changed.
inline bool CarryPass(const WalkLanes& values, WalkCarries& carry) {
  WalkLanes next;
  for (std::uint32_t k = 0; k < kWalkLanes; ++k) {
    next[k] = SmallTruncatedTenth(static_cast<Digit>(values[k] + carry[k]));
  }
  Digit changed = 0;
  for (std::uint32_t k = 0; k < kWalkLanes; ++k) {
    changed = static_cast<Digit>(changed | (next[k] ^ carry[k + 1]));
  }
  std::copy(next.begin(), next.end(), carry.begin() + 1);
  return changed != 0;
}

// Walks the first kBlockDigits lanes of values (each a position's value
// wrapped to a byte, as the single walk wraps v) into out with the carry into
// position 0 given; returns the carry out of the last position. The digits
// and the carry are those of WalkBlock.
inline Digit WalkLanesBlock(const WalkLanes& values, Digit carry, Digit* out) {
  if (!WithinLaneBounds(values, carry)) {
    return WalkBlock([&values](std::uint32_t k) { return values[k]; }, carry,
                     out);
  }
  // Carries into positions 0..kWalkLanes; the first pass starts from none.
  WalkCarries settled{};
  settled[0] = carry;
  for (int pass = 0; CarryPass(values, settled); ++pass) {
    if (pass + 1 == kMostCarryPasses) {
      return WalkBlock([&values](std::uint32_t k) { return values[k]; }, carry,
                       out);
    }
  }
  WalkLanes digits;
  for (std::uint32_t k = 0; k < kWalkLanes; ++k) {
    const auto v = static_cast<Digit>(values[k] + settled[k]);
    digits[k] = static_cast<Digit>(v - 10 * SmallTruncatedTenth(v));
  }
  std::copy_n(digits.begin(), kBlockDigits, out);
  return settled[kBlockDigits];
}
