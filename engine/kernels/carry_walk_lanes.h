// The carry walk, written once over vectors of CARRY_WALK_LANES 32-bit lanes
// (4 or 8). Each translation unit that includes this file defines
// CARRY_WALK_LANES and CARRY_WALK_NAME (the walk's name: it defines
// CarryWalk<name>) first and is compiled with its own instruction-set flags;
// everything else lives in that unit's own namespace, so no function built
// for one instruction set can be merged with another's.
//
// The walk (see FftCarryWalk in fft_kernels.h) is one long chain: it runs
// from the last position down, and each position needs the carry out of the
// one after it. It is cut into kStretches stretches walked side by side, one
// per lane, each from a carry guessed by walking the few positions after its
// end from 0; a stretch whose guess proves wrong is walked again from the
// true carry, so the digits are those of the single walk. A stretch's values
// are read kBlock at a time and turned so that one vector holds one position
// of kLanes stretches; the digits are turned back the same way.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/kernels/always_inline.h"
#include "engine/kernels/fft_kernels.h"
#include "storage/digit.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#ifndef CARRY_WALK_LANES
#error "CARRY_WALK_LANES must be defined before including carry_walk_lanes.h"
#endif
#ifndef CARRY_WALK_NAME
#error "CARRY_WALK_NAME must be defined before including carry_walk_lanes.h"
#endif
#define CARRY_WALK_JOIN_NAMES(a, b) a##b
#define CARRY_WALK_JOINED(a, b) CARRY_WALK_JOIN_NAMES(a, b)
#define CARRY_WALK_NAMESPACE CARRY_WALK_JOINED(carry_walk_, CARRY_WALK_NAME)

namespace CARRY_WALK_NAMESPACE {

constexpr std::int32_t kDigitBase = 10;

constexpr std::int32_t kLanes = CARRY_WALK_LANES;
static_assert(kLanes == 4 || kLanes == 8);
constexpr std::int32_t kVectorBytes = 4 * kLanes;
using IntLanes = std::int32_t __attribute__((vector_size(kVectorBytes)));
using UintLanes = std::uint32_t __attribute__((vector_size(kVectorBytes)));
using FloatLanes = float __attribute__((vector_size(kVectorBytes)));
using PairLanes = std::int64_t __attribute__((vector_size(kVectorBytes)));
using ShortLanes = std::int16_t __attribute__((vector_size(kVectorBytes)));
using ByteLanes = std::int8_t __attribute__((vector_size(kVectorBytes)));

// Thirty-two stretches in as many vectors as that takes, walked a block at a
// time by all of them at once, each step of every vector before the next
// step of any: enough independent carry chains to hide the latency of a
// step (a conversion, a product and a conversion back). kBlock positions of
// each are read and written at a time: eight digits make one 64-bit store.
constexpr std::int32_t kStretches = 32;
constexpr std::int32_t kGroups = kStretches / kLanes;
constexpr std::int32_t kBlock = 8;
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
                             Digit* digit) {
  const std::int32_t v = value + carry;
  const std::int32_t next = v / kDigitBase;
  *digit = static_cast<Digit>(v - kDigitBase * next);
  return next;
}

// Walks positions [low, high) from high-1 down, from carry; the carry out.
std::int32_t WalkStretch(const std::int32_t* values, std::int32_t low,
                         std::int32_t high, std::int32_t carry, Digit* out) {
  for (std::int32_t i = high - 1; i >= low; --i) {
    carry = WalkStep(values[i], carry, out + i);
  }
  return carry;
}

// ---- Shuffles ------------------------------------------------------------

// Every shuffle stays within each 16-byte part of the vectors, which the
// wider instruction sets shuffle fastest.
template <typename V>
constexpr std::int32_t kElements = sizeof(V) / sizeof(V{}[0]);
template <typename V>
constexpr std::int32_t kPartElements = 16 / sizeof(V{}[0]);

// Element i of the result takes element Pick(i) of a, or of b counted from
// kElements on.
template <std::int32_t (*Pick)(std::int32_t), typename V, std::size_t... I>
KERNEL_INLINE V ShuffleOf(V a, V b, std::index_sequence<I...> /*i*/) {
  return __builtin_shufflevector(a, b, Pick(static_cast<std::int32_t>(I))...);
}
template <std::int32_t (*Pick)(std::int32_t), typename V>
KERNEL_INLINE V Shuffle(V a, V b) {
  return ShuffleOf<Pick>(a, b, std::make_index_sequence<kElements<V>>());
}

// The first (Low) or second (High) halves of each part of a and b,
// interleaved.
template <typename V>
constexpr std::int32_t ZipLowIndex(std::int32_t i) {
  const std::int32_t part = i / kPartElements<V>;
  const std::int32_t k = i % kPartElements<V>;
  return part * kPartElements<V> + k / 2 + (k % 2) * kElements<V>;
}
template <typename V>
constexpr std::int32_t ZipHighIndex(std::int32_t i) {
  return ZipLowIndex<V>(i) + kPartElements<V> / 2;
}
template <typename V>
KERNEL_INLINE V ZipLow(V a, V b) {
  return Shuffle<ZipLowIndex<V>>(a, b);
}
template <typename V>
KERNEL_INLINE V ZipHigh(V a, V b) {
  return Shuffle<ZipHighIndex<V>>(a, b);
}

// Eight lanes only: the low (Low) or high (High) halves of a and b, joined.
constexpr std::int32_t HalvesLowIndex(std::int32_t i) {
  return i < kLanes / 2 ? i : kLanes + i - kLanes / 2;
}
constexpr std::int32_t HalvesHighIndex(std::int32_t i) {
  return HalvesLowIndex(i) + kLanes / 2;
}

// Transposes the kLanes x kLanes matrix whose rows are row[0..kLanes):
// row[l][j] becomes row[j][l].
KERNEL_INLINE void Transpose(IntLanes* row) {
  IntLanes t[kLanes];
  for (std::int32_t i = 0; i < kLanes; i += 2) {
    t[i] = ZipLow(row[i], row[i + 1]);
    t[i + 1] = ZipHigh(row[i], row[i + 1]);
  }
  for (std::int32_t i = 0; i < kLanes; i += 4) {
    for (std::int32_t h = 0; h < 2; ++h) {
      const PairLanes a = (PairLanes)t[i + h];
      const PairLanes b = (PairLanes)t[i + 2 + h];
      row[i + 2 * h] = (IntLanes)ZipLow(a, b);
      row[i + 2 * h + 1] = (IntLanes)ZipHigh(a, b);
    }
  }
  // The first part of row[i + j] now holds column j of rows i..i+3; with
  // eight lanes, the second part holds column j + 4.
  if constexpr (kLanes == 8) {
    for (std::int32_t j = 0; j < 4; ++j) {
      t[j] = Shuffle<HalvesLowIndex>(row[j], row[4 + j]);
      t[4 + j] = Shuffle<HalvesHighIndex>(row[j], row[4 + j]);
    }
    for (std::int32_t j = 0; j < kLanes; ++j) row[j] = t[j];
  }
}

// Within each part: the low halves of a's elements, then those of b's.
template <typename V>
constexpr std::int32_t EvenIndex(std::int32_t i) {
  constexpr std::int32_t kHalf = kPartElements<V> / 2;
  const std::int32_t part = i / kPartElements<V>;
  const std::int32_t k = i % kPartElements<V>;
  const std::int32_t from = k < kHalf ? 0 : kElements<V>;
  return from + part * kPartElements<V> + 2 * (k % kHalf);
}

// The lanes of a, then b, cut to half their width within each part. Every
// lane narrowed here holds a digit, so the x86 packs, which saturate, give
// the same and take one instruction.
KERNEL_INLINE ShortLanes Narrow(IntLanes a, IntLanes b) {
#if CARRY_WALK_LANES == 8 && defined(__AVX2__)
  return (ShortLanes)_mm256_packs_epi32((__m256i)a, (__m256i)b);
#elif CARRY_WALK_LANES == 4 && defined(__SSE2__)
  return (ShortLanes)_mm_packs_epi32((__m128i)a, (__m128i)b);
#else
  return Shuffle<EvenIndex<ShortLanes>>((ShortLanes)a, (ShortLanes)b);
#endif
}
KERNEL_INLINE ByteLanes Narrow(ShortLanes a, ShortLanes b) {
#if CARRY_WALK_LANES == 8 && defined(__AVX2__)
  return (ByteLanes)_mm256_packs_epi16((__m256i)a, (__m256i)b);
#elif CARRY_WALK_LANES == 4 && defined(__SSE2__)
  return (ByteLanes)_mm_packs_epi16((__m128i)a, (__m128i)b);
#else
  return Shuffle<EvenIndex<ByteLanes>>((ByteLanes)a, (ByteLanes)b);
#endif
}

// ---- The walk on lanes ---------------------------------------------------

KERNEL_INLINE IntLanes LoadLanes(const std::int32_t* p) {
  IntLanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One position of kLanes stretches: the digits, and the carries onward.
KERNEL_INLINE IntLanes StepLanes(IntLanes value, IntLanes* carry) {
  const IntLanes v = value + *carry;
  const FloatLanes tenth = __builtin_convertvector(v, FloatLanes) * 0.1f;
  *carry = __builtin_convertvector(tenth, IntLanes);
  return v - *carry * kDigitBase;
}

// Writes digit[j] lane l to out[l][j], j < kBlock.
KERNEL_INLINE void StoreTurned(const IntLanes* digit, Digit* const* out) {
  static_assert(kBlock == 8);
  // Within each part p of low, byte 4j + l is digit[j] lane 4p + l; high
  // holds digit[j + 4] alike.
  const ByteLanes low =
      Narrow(Narrow(digit[0], digit[1]), Narrow(digit[2], digit[3]));
  const ByteLanes high =
      Narrow(Narrow(digit[4], digit[5]), Narrow(digit[6], digit[7]));
  // Three rounds of interleaving gather each lane's eight digits: part p of
  // first holds lanes 4p and 4p + 1, of second 4p + 2 and 4p + 3.
  const ByteLanes a = ZipLow(low, high);
  const ByteLanes b = ZipHigh(low, high);
  const ByteLanes c = ZipLow(a, b);
  const ByteLanes d = ZipHigh(a, b);
  const PairLanes first = (PairLanes)ZipLow(c, d);
  const PairLanes second = (PairLanes)ZipHigh(c, d);
  for (std::int32_t p = 0; p < kLanes / 4; ++p) {
    const std::int64_t lanes[4] = {first[2 * p], first[2 * p + 1],
                                   second[2 * p], second[2 * p + 1]};
    for (std::int32_t l = 0; l < 4; ++l) {
      std::memcpy(out[4 * p + l], &lanes[l], kBlock);
    }
  }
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
KERNEL_INLINE void WalkBlocks(const std::int32_t* const* row, Digit* const* out,
                              std::int32_t at, Lanes* lanes) {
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
      Digit* blockOut[kLanes];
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
  Digit* out;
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
  Digit* out[kStretches];
  for (std::ptrdiff_t i = 0; i < kStretches; ++i) {
    row[i] = s.values + i * s.length;
    out[i] = s.out + i * s.length;
  }
  for (std::int32_t at = s.length - kBlock; at >= 0; at -= kBlock) {
    WalkBlocks<true>(row, out, at, lanes);
  }
}

void Walk(const std::int32_t* values, std::int32_t count, Digit* out) {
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
                                                   Digit* out) {
  CARRY_WALK_NAMESPACE::Walk(values, count, out);
}
