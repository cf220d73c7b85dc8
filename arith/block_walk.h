// The carry walk of one 100-position block of a digit-wise operation (adding,
// subtracting, doubling), its step that of arith/carry_propagation.h: in four
// stretches side by side, and in vector passes over all positions at once.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "arith/block_size.h"
#include "arith/carry_propagation.h"
#include "storage/digit.h"

// Walks the kBlockDigits positions of a block into out, position k taking
// valueAt(k) (an int from the operands, which out must not overlap) and the
// carry into position 0 given; returns the carry out of the last position.
//
// A single walk waits on every position's step, so the block runs as four
// stretches side by side, by speculative carry propagation
// (arith/carry_propagation.h): each stretch above the first starts from the
// carry that the kGuessPositions positions just below it give when walked
// from 0, and a stretch whose guess differs from the true carry out of the
// stretch below is walked again whole from it.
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
// kMostCarryPasses, or one beyond the lane bounds (arith/carry_propagation.h),
// is walked by WalkBlock instead.

// Lanes of the vector walk: the block padded to a whole number of 16-byte
// vectors, so that the loops need no scalar remainder. Padding lanes hold
// value 0 and never reach a position below them.
inline constexpr std::uint32_t kWalkLanes = 112;
inline constexpr int kMostCarryPasses = 6;
using WalkLanes = std::array<Digit, kWalkLanes>;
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
