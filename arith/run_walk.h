// The carry walk of a whole number's positions in one run, for operands whose
// digits are read where they lie: the digits and the carry of walking its
// blocks one after another, without a transfer, a copy or a series of carry
// passes per block.
//
// It is speculative carry propagation (arith/carry_propagation.h) with every
// lane a piece of its own. Every lane's carry out is first guessed two
// positions deep, in one pass over all lanes: lane i walked from the carry
// lane i-1 gives when walked from zero. A second pass walks every lane from
// the guess out of the lane below and flags a mismatch where its carry out
// differs from the guess out of it. A carry seldom travels three positions,
// so few lanes mismatch (about one in a thousand in a run of the program);
// from each, the walk goes on one position at a time until the true carry
// meets the guess again. Then every lane's carry in is the carry out of the
// lane below and the carry into lane 0 is the one given, so every carry and
// digit is that of the single walk, whatever the guesses were.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "arith/carry_propagation.h"
#include "storage/long_number.h"

// Lanes checked at once; a chunk without a mismatch is passed over by the
// position-at-a-time walk.
inline constexpr std::uint32_t kRunChunk = 64;
// Lanes below lane 0, which keep lane 0 on a cache line of its own and the
// arrays after it unpadded; the guess out of lane -1 is the carry into lane 0.
inline constexpr std::uint32_t kRunLead = 64;
// Room for a whole slot and at least one lane above it: the lane where the
// carry out lands as a digit.
inline constexpr std::uint32_t kRunLanes =
    (kSlotCapacity / kRunChunk + 1) * kRunChunk;

// Lanes whose mismatch flags a chunk ORs together lane by lane: one vector.
inline constexpr std::uint32_t kMismatchWord = 16;
using ChunkMismatch = std::array<Digit, kMismatchWord>;
static_assert(kRunChunk % kMismatchWord == 0 &&
              kMismatchWord % sizeof(std::uint64_t) == 0);

// The walk's lanes: the caller puts lane i's value (the operands' value at
// that position, wrapped to a byte as the block walks wrap it) at
// values[kRunLead + i]; the walk leaves lane i's digit at digits[i].
struct RunWalk {
  alignas(64) std::array<Digit, kRunLead + kRunLanes> values;
  // guesses[kRunLead + i]: the carry guessed out of lane i.
  alignas(64) std::array<Digit, kRunLead + kRunLanes> guesses;
  alignas(64) std::array<Digit, kRunLanes> digits;
  alignas(64) std::array<Digit, kRunLanes> mismatch;
  std::array<ChunkMismatch, kRunLanes / kRunChunk> chunkMismatch;
};

// Lane 0 of the run's values; the lanes below it are the lead.
inline Digit* RunValues(RunWalk& run) { return run.values.data() + kRunLead; }

// A guess of trunc(v/10), wrong only for |v| >= 20: any guess keeps the walk
// exact, a close one keeps the position-at-a-time walks rare.
constexpr Digit GuessTenth(Digit v) {
  return static_cast<Digit>((v > 9) - (v < -9));
}

// The guesses out of lanes 0..lanes-1: lane i walked from the carry that lane
// i-1 gives when walked from zero, both with GuessTenth. Gives a value not 0
// when some value is beyond kLaneValueBound.
inline Digit GuessCarries(const Digit* values, Digit* guesses,
                          std::uint32_t lanes) {
  Digit outside = 0;
  for (std::ptrdiff_t i = 0; i < std::ptrdiff_t{lanes}; ++i) {
    const Digit value = values[i];
    guesses[i] =
        GuessTenth(static_cast<Digit>(value + GuessTenth(values[i - 1])));
    outside = static_cast<Digit>(outside | (value > kLaneValueBound) |
                                 (value < -kLaneValueBound));
  }
  return outside;
}

// Walks the kRunChunk lanes from `values`, each from the guess out of the
// lane below, into digits, and flags in mismatch each lane whose carry out
// is not the guess out of it. `any` gets the flags ORed lane by lane, so that
// no flags have to be gathered into one.
inline void WalkRunChunk(const Digit* values, const Digit* guesses,
                         Digit* digits, Digit* mismatch, ChunkMismatch& any) {
  ChunkMismatch found{};
  for (std::ptrdiff_t k = 0; k < std::ptrdiff_t{kRunChunk};
       k += kMismatchWord) {
    for (std::ptrdiff_t j = 0; j < std::ptrdiff_t{kMismatchWord}; ++j) {
      const std::ptrdiff_t lane = k + j;
      const auto v = static_cast<Digit>(values[lane] + guesses[lane - 1]);
      const Digit carry = SmallTruncatedTenth(v);
      digits[lane] = static_cast<Digit>(v - 10 * carry);
      const auto wrong = static_cast<Digit>(carry ^ guesses[lane]);
      mismatch[lane] = wrong;
      found[j] = static_cast<Digit>(found[j] | wrong);
    }
  }
  any = found;
}

// True when some lane of the chunk is flagged.
inline bool AnyMismatch(const ChunkMismatch& any) {
  std::array<std::uint64_t, kMismatchWord / sizeof(std::uint64_t)> words{};
  std::memcpy(words.data(), any.data(), sizeof words);
  std::uint64_t flags = 0;
  for (const std::uint64_t word : words) flags |= word;
  return flags != 0;
}

// Walks one position at a time from lane `first`, whose true carry in is
// `carry`, until the true carry into a lane is the one guessed for it; gives
// that lane. Lanes above the values are zeros, where any carry dies within
// two lanes.
inline std::ptrdiff_t WalkUntilGuessHolds(const Digit* values,
                                          const Digit* guesses, Digit* digits,
                                          std::ptrdiff_t first, Digit carry) {
  std::ptrdiff_t i = first;
  while (carry != guesses[i - 1]) {
    carry = WalkDigit(values[i], carry, digits + i);
    ++i;
  }
  return i;
}

// The first lane from `from` on, below `end` (a multiple of 8), whose
// mismatch flag is set; `end` when there is none. Eight flags are looked at
// at once: flags are seldom set, even in a chunk that has one.
inline std::ptrdiff_t NextMismatch(const Digit* mismatch, std::ptrdiff_t from,
                                   std::ptrdiff_t end) {
  constexpr std::ptrdiff_t kWord = sizeof(std::uint64_t);
  for (; from < end &&
         (from % kWord != 0 || std::endian::native != std::endian::little);
       ++from) {
    if (mismatch[from] != 0) return from;
  }
  for (; from < end; from += kWord) {
    std::uint64_t flags = 0;
    std::memcpy(&flags, mismatch + from, kWord);
    if (flags != 0) return from + std::countr_zero(flags) / 8;
  }
  return end;
}

// Walks again, one position at a time, from every mismatch of the first
// `chunks` chunks, lowest first. Lanes below `settled` have their true carry
// in; a mismatch flag says something only for a lane whose carry in is true.
inline void WalkFromMismatches(RunWalk& run, std::uint32_t chunks) {
  const Digit* values = RunValues(run);
  const Digit* guesses = run.guesses.data() + kRunLead;
  std::ptrdiff_t settled = 0;
  for (std::uint32_t c = 0; c < chunks; ++c) {
    if (!AnyMismatch(run.chunkMismatch[c])) continue;
    const std::ptrdiff_t end = std::ptrdiff_t{c + 1} * kRunChunk;
    std::ptrdiff_t i = std::max<std::ptrdiff_t>(settled, end - kRunChunk);
    while ((i = NextMismatch(run.mismatch.data(), i, end)) < end) {
      const auto v = static_cast<Digit>(values[i] + guesses[i - 1]);
      settled = WalkUntilGuessHolds(values, guesses, run.digits.data(), i + 1,
                                    SmallTruncatedTenth(v));
      i = settled;
    }
  }
}

// Walks lanes 0..lanes-1 of the run's values (lanes at most kSlotCapacity)
// from the carry into lane 0 into run.digits, and gives the carry out of the
// last lane: true when done. False, with the digits unset, for a value beyond
// kLaneValueBound or a carry beyond kLaneCarryBound, which the block walk
// takes one position at a time, and for more lanes than a run holds.
[[nodiscard]] inline bool WalkRun(RunWalk& run, std::uint32_t lanes,
                                  Digit carry, Digit* carryOut) {
  if (lanes > kSlotCapacity) return false;
  if (carry < -kLaneCarryBound || carry > kLaneCarryBound) return false;
  const std::uint32_t chunks = lanes / kRunChunk + 1;
  const std::uint32_t walked = chunks * kRunChunk;
  Digit* values = RunValues(run);
  Digit* guesses = run.guesses.data() + kRunLead;
  std::fill(run.values.begin(), run.values.begin() + kRunLead, Digit{0});
  std::fill(values + lanes, values + walked, Digit{0});
  guesses[-1] = carry;
  if (GuessCarries(values, guesses, walked) != 0) return false;
  for (std::uint32_t c = 0; c < chunks; ++c) {
    const std::size_t first = std::size_t{c} * kRunChunk;
    WalkRunChunk(values + first, guesses + first, run.digits.data() + first,
                 run.mismatch.data() + first, run.chunkMismatch[c]);
  }
  WalkFromMismatches(run, chunks);
  *carryOut = run.digits[lanes];
  return true;
}
