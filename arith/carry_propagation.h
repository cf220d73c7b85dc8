// Carry propagation through signed digits, the step every carry walk of the
// digit-wise operations (adding, subtracting, doubling) repeats: position k,
// from 0 (the least significant) up, takes v = its value plus the carry from
// position k-1, keeps v - 10*trunc(v/10) and carries trunc(v/10) on.
// Truncating toward zero keeps the digit's sign that of v. Here: that step,
// its shortcut for the small values of the lane walks with the bounds it
// holds within, and the speculative propagation that the block walk
// (arith/block_walk.h) and the run walk (arith/run_walk.h) are built on.
#pragma once

#include <array>
#include <cstdint>

#include "storage/digit.h"

// ---- Speculative carry propagation ---------------------------------------
//
// A carry walk is one chain: each position needs the carry out of the one
// below it, so a single walk waits on every position's step in turn.
// Speculative propagation cuts the chain into pieces walked side by side,
// each from a guessed carry in: the carry that the few positions just below
// the piece give when walked from zero. A carry shrinks about tenfold per
// position, so the guess is nearly always right. The pieces are then settled
// lowest first: once the piece below is settled, its carry out is the true
// carry into the next one, and where that differs from the guess the piece
// is walked again from it, either whole or one position at a time until the
// true carry meets the carry guessed at that position (from there on the
// walk from the guess was the true walk). Every digit kept was walked from
// its true carry, and the recurrence from the carry into position 0 has only
// one solution, so the digits and the carry out are those of the single
// walk whatever the guesses were: a wrong guess costs time, never a digit.
//
// The block walk (WalkBlock) cuts a block into four stretches, each guessed
// from the eight positions below it, and walks a stretch whose guess was
// wrong again whole. The run walk (WalkRun) makes every position a piece of
// its own, guessed two positions deep, and walks on from each mismatch. The
// engine's carry walk over a product's values cuts it into 32 stretches on
// vector lanes, in the same way.

// ---- One position --------------------------------------------------------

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

// ---- Small values on lanes -----------------------------------------------

// The lane walks (the block walk's vector passes and the run walk) take
// values of at most kLaneValueBound in magnitude and a carry into position 0
// of at most kLaneCarryBound: carries then stay within -2..2, every
// v = value + carry within -22..22, and trunc(v/10) is a count of compares,
// which vectorise on bytes. Values beyond either bound (never those of digits
// in -10..10, nor of a block after such a block) are walked one position at a
// time: larger values can pass on a carry up to 12.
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
