// The carry walk, written once over vectors of CARRY_WALK_LANES 32-bit lanes
// (4 or 8). Each translation unit that includes this file defines
// CARRY_WALK_LANES and CARRY_WALK_NAME (the walk's name: it defines
// CarryWalk<name>) first and is compiled with its own instruction-set flags;
// everything else lives in that unit's own namespace, so no function built
// for one instruction set can be merged with another's.
//
// The walk (see FftCarryWalk in fft_kernels.h) is speculative carry
// propagation, described once in arith/carry_propagation.h, run from the
// last position down: kStretches stretches side by side, one per lane, each
// from a carry guessed by walking the few positions after its end from 0,
// and a stretch whose guess proves wrong walked again whole from the true
// carry. A stretch's values are read kBlock at a time and turned so that one
// vector holds one position of kLanes stretches; the digits are turned back
// the same way.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/kernels/always_inline.h"
#include "engine/kernels/fft_kernels.h"

#ifndef CARRY_WALK_LANES
#error "CARRY_WALK_LANES must be defined before including carry_walk_lanes.h"
#endif
#ifndef CARRY_WALK_NAME
#error "CARRY_WALK_NAME must be defined before including carry_walk_lanes.h"
#endif
#define CARRY_WALK_JOIN_NAMES(a, b) a##b
#define CARRY_WALK_JOINED(a, b) CARRY_WALK_JOIN_NAMES(a, b)
#define CARRY_WALK_NAMESPACE CARRY_WALK_JOINED(carry_walk_, CARRY_WALK_NAME)

#include "engine/kernels/vector_lanes_int.h"

namespace CARRY_WALK_NAMESPACE {

constexpr std::int32_t kDigitBase = 10;

// Thirty-two stretches in as many vectors as that takes, walked a block at a
// time by all of them at once, each step of every vector before the next
// step of any: enough independent carry chains to hide the latency of a
// step (a conversion, a product and a conversion back). kBlock positions of
// each are read and written at a time: eight digits make one 64-bit store.
constexpr std::int32_t kStretches = 32;
constexpr std::int32_t kGroups = kStretches / kLanes;
constexpr std::int32_t kBlock = kTurnedDigits;
static_assert(kBlock % kLanes == 0);
// Positions after a stretch that its carry guess walks. A carry shrinks
// tenfold per position, so a guess from this many positions is nearly
// always right; when it is not, the stretch is walked again.
constexpr std::int32_t kGuessPositions = 2 * kBlock;
// Shorter stretches are not worth the turning: the walk runs plainly.
constexpr std::int32_t kMinStretch = 2 * kGuessPositions;

// A lane divides by ten in single precision: for |v| <= 2^24, v is exact as
// a float and the product by 0.1f, truncated, is v / 10 exactly. Values in
// [-bound, bound) keep every v of the walk, carry included, under 2^24 (a
// carry is at most a ninth of the largest value); any other value sends the
// whole walk the plain way.
constexpr std::int32_t kLaneValueBound = 1 << 23;

// What the guess of the last stretch walks: its true carry is 0.
constexpr std::int32_t kZeros[kGuessPositions] = {};

// ---- The plain walk -----------------------------------------------------

// One position: the digit at `digit`, the carry onward. Truncating toward
// zero keeps negative values' digits negative.
inline std::int32_t WalkStep(std::int32_t value, std::int32_t carry,
                             FftDigit* digit) {
  const std::int32_t v = value + carry;
  const std::int32_t next = v / kDigitBase;
  *digit = static_cast<FftDigit>(v - kDigitBase * next);
  return next;
}

// Walks positions [low, high) from high-1 down, from carry; the carry out.
std::int32_t WalkStretch(const std::int32_t* values, std::int32_t low,
                         std::int32_t high, std::int32_t carry, FftDigit* out) {
  for (std::int32_t i = high - 1; i >= low; --i) {
    carry = WalkStep(values[i], carry, out + i);
  }
  return carry;
}

// ---- The walk on lanes ---------------------------------------------------

// One position of kLanes stretches: the digits, and the carries onward.
KERNEL_INLINE IntLanes StepLanes(IntLanes value, IntLanes* carry) {
  const IntLanes v = value + *carry;
  const FloatLanes tenth = __builtin_convertvector(v, FloatLanes) * 0.1f;
  *carry = __builtin_convertvector(tenth, IntLanes);
  return v - *carry * kDigitBase;
}

// The carries of kLanes stretches, and the OR of every value read plus
// kLaneValueBound (see InRange).
struct Lanes {
  IntLanes carry;
  UintLanes range;
};

// Walks positions [at, at + kBlock) of every stretch, row[i] holding
// stretch i's values and out[i] its digits, from the top down; keeps the
// digits when kKeep. lanes[g] holds the carries of stretches g*kLanes on.
template <bool kKeep>
KERNEL_INLINE void WalkBlocks(const std::int32_t* const* row,
                              FftDigit* const* out, std::int32_t at,
                              Lanes* lanes) {
  // Local copies stay in registers: the loads below might alias *lanes.
  UintLanes range[kGroups];
  IntLanes carry[kGroups];
  IntLanes column[kGroups][kBlock];
  for (std::int32_t g = 0; g < kGroups; ++g) {
    range[g] = lanes[g].range;
    carry[g] = lanes[g].carry;
    for (std::int32_t k = 0; k < kBlock; k += kLanes) {
      for (std::int32_t l = 0; l < kLanes; ++l) {
        const IntLanes values = LoadLanes(row[g * kLanes + l] + at + k);
        column[g][k + l] = values;
        range[g] |= (UintLanes)values + std::uint32_t{kLaneValueBound};
      }
      Transpose(column[g] + k);
    }
  }
  IntLanes digit[kGroups][kBlock];
  for (std::int32_t j = kBlock - 1; j >= 0; --j) {
    for (std::int32_t g = 0; g < kGroups; ++g) {
      digit[g][j] = StepLanes(column[g][j], &carry[g]);
    }
  }
  for (std::int32_t g = 0; g < kGroups; ++g) {
    lanes[g].range = range[g];
    lanes[g].carry = carry[g];
    if constexpr (kKeep) {
      FftDigit* blockOut[kLanes];
      for (std::int32_t l = 0; l < kLanes; ++l) {
        blockOut[l] = out[g * kLanes + l] + at;
      }
      StoreTurned(digit[g], blockOut);
    }
  }
}

// True when every value folded into range lay in [-kLaneValueBound,
// kLaneValueBound): each plus the bound then stays below twice the bound.
bool InRange(const Lanes* lanes) {
  UintLanes all = {};
  for (std::int32_t g = 0; g < kGroups; ++g) all |= lanes[g].range;
  for (std::int32_t l = 0; l < kLanes; ++l) {
    if (all[l] >= 2u * kLaneValueBound) return false;
  }
  return true;
}

// The lanes' carries as integers, stretch i's at carry[i].
void CarriesOf(const Lanes* lanes, std::int32_t* carry) {
  for (std::ptrdiff_t g = 0; g < kGroups; ++g) {
    std::memcpy(carry + g * kLanes, &lanes[g].carry, sizeof(IntLanes));
  }
}

// The stretches: stretch i has the values and digits from i * length on.
struct Stretches {
  const std::int32_t* values;
  FftDigit* out;
  std::int32_t length;
};

// Each stretch's guess: the carry out of the kGuessPositions positions just
// after it, walked from 0, which begin the next stretch. The last stretch
// walks zeros: its carry is truly 0.
void GuessCarries(const Stretches& s, Lanes* lanes) {
  const std::int32_t* row[kStretches];
  for (std::ptrdiff_t i = 0; i < kStretches; ++i) {
    row[i] = i + 1 < kStretches ? s.values + (i + 1) * s.length : kZeros;
  }
  for (std::int32_t at = kGuessPositions - kBlock; at >= 0; at -= kBlock) {
    WalkBlocks<false>(row, nullptr, at, lanes);
  }
}

// Walks every stretch from its lane's carry, keeping the digits.
void WalkStretches(const Stretches& s, Lanes* lanes) {
  const std::int32_t* row[kStretches];
  FftDigit* out[kStretches];
  for (std::ptrdiff_t i = 0; i < kStretches; ++i) {
    row[i] = s.values + i * s.length;
    out[i] = s.out + i * s.length;
  }
  for (std::int32_t at = s.length - kBlock; at >= 0; at -= kBlock) {
    WalkBlocks<true>(row, out, at, lanes);
  }
}

void Walk(const std::int32_t* values, std::int32_t count, FftDigit* out) {
  const std::int32_t length = count / (kStretches * kBlock) * kBlock;
  if (length < kMinStretch) {
    WalkStretch(values, 0, count, 0, out);
    return;
  }
  // Stretch i covers [bottom + i * length, bottom + (i + 1) * length); the
  // positions before bottom are walked after stretch 0, from its carry.
  const std::int32_t bottom = count - kStretches * length;
  const Stretches stretches = {values + bottom, out + bottom, length};
  Lanes lanes[kGroups] = {};
  GuessCarries(stretches, lanes);
  std::int32_t guess[kStretches];
  CarriesOf(lanes, guess);
  WalkStretches(stretches, lanes);
  if (!InRange(lanes)) {
    WalkStretch(values, 0, count, 0, out);
    return;
  }
  std::int32_t carry[kStretches];
  CarriesOf(lanes, carry);
  carry[0] = WalkStretch(values, 0, bottom, carry[0], out);
  // The carry out of stretch i + 1 is the true carry into i once i + 1 is
  // right; a stretch whose guess differs from it is walked again, from the
  // last stretch down.
  for (std::int32_t i = kStretches - 2; i >= 0; --i) {
    if (carry[i + 1] == guess[i]) continue;
    const std::int32_t low = i == 0 ? 0 : bottom + i * length;
    carry[i] =
        WalkStretch(values, low, bottom + (i + 1) * length, carry[i + 1], out);
  }
}

}  // namespace CARRY_WALK_NAMESPACE

#undef KERNEL_INLINE

void CARRY_WALK_JOINED(CarryWalk, CARRY_WALK_NAME)(const std::int32_t* values,
                                                   std::int32_t count,
                                                   FftDigit* out) {
  CARRY_WALK_NAMESPACE::Walk(values, count, out);
}
