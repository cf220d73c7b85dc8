// The self-test of the vector vocabulary (vector_lanes.h): each primitive of
// the unit's lane count, run on fixed values and checked lane by lane
// against what it must give, in the unit itself, with the unit's own
// instruction-set flags. A kernel set whose vocabulary is wrong names the
// first primitive that failed (FftKernelSetEntry::vocabularyFault).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/kernels/fft_kernels.h"
#include "engine/kernels/vector_lanes.h"

namespace FFT_KERNELS_NAMESPACE {

// The checks run only in the tests: cold, so that the compiler keeps them
// apart from the kernels a run executes.
//
// A value that no primitive makes from the test's inputs, for lanes and
// memory that must stay untouched.
constexpr double kUntouched = -12345.0;

// x by way of memory the compiler cannot see into, so that each primitive
// runs as the unit's instructions instead of being worked out while the
// unit is compiled.
[[gnu::cold]] double Opaque(double x) {
  volatile double held = x;
  return held;
}

// a and b bit for bit (so -0.0 differs from 0.0).
[[gnu::cold]] bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
// Each run of count doubles bit for bit.
[[gnu::cold]] bool SameBits(const double* a, const double* b,
                            std::ptrdiff_t count) {
  for (std::ptrdiff_t k = 0; k < count; ++k) {
    if (!SameBits(a[k], b[k])) return false;
  }
  return true;
}

// Lane l of v equals expected(l) in every lane, bit for bit.
template <typename Expected>
[[gnu::cold]] bool LanesAre(Vec v, Expected expected) {
  for (std::ptrdiff_t l = 0; l < kLanes; ++l) {
    const double got = v[l];
    if (!SameBits(got, expected(l))) return false;
  }
  return true;
}

// Lanes first + l, which show where each lane went.
[[gnu::cold]] Vec LanesFrom(double first) {
  Vec v;
  for (std::ptrdiff_t l = 0; l < kLanes; ++l) {
    v[l] = Opaque(first + static_cast<double>(l));
  }
  return v;
}

[[gnu::cold]] bool LoadStoreHold() {
  double memory[kLanes + 2];
  double copy[kLanes + 2];
  for (std::ptrdiff_t l = 0; l < kLanes + 2; ++l) {
    memory[l] = Opaque(1.5 + static_cast<double>(l));
    copy[l] = kUntouched;
  }
  const Vec v = Load<Vec>(memory + 1);
  Store(copy + 1, v);
  if (!LanesAre(v, [&](std::ptrdiff_t l) { return memory[l + 1]; })) {
    return false;
  }
  for (std::ptrdiff_t l = 0; l < kLanes + 2; ++l) {
    const bool inside = l >= 1 && l <= kLanes;
    if (copy[l] != (inside ? memory[l] : kUntouched)) return false;
  }
  return LanesAre(Splat(Opaque(-0.25)), [](std::ptrdiff_t) { return -0.25; });
}

// Low takes the even lanes of a and b in turn, High the odd ones.
[[gnu::cold]] bool UnpacksHold() {
  const Vec a = LanesFrom(10.0), b = LanesFrom(20.0);
  auto pick = [&](std::ptrdiff_t l, std::ptrdiff_t odd) {
    const std::ptrdiff_t lane = l - l % 2 + odd;
    return l % 2 == 0 ? a[lane] : b[lane];
  };
  return LanesAre(UnpackLow(a, b),
                  [&](std::ptrdiff_t l) { return pick(l, 0); }) &&
         LanesAre(UnpackHigh(a, b),
                  [&](std::ptrdiff_t l) { return pick(l, 1); });
}

#if FFT_LANES == 8
// EvenPairs takes pairs 0, 2, ... of a and then of b, OddPairs pairs 1, 3, ...
[[gnu::cold]] bool PairsHold() {
  const Vec a = LanesFrom(10.0), b = LanesFrom(20.0);
  auto pick = [&](std::ptrdiff_t l, std::ptrdiff_t odd) {
    const std::ptrdiff_t half = kLanes / 2;
    const Vec& from = l < half ? a : b;
    const std::ptrdiff_t k = l % half;
    return from[(k / 2) * 4 + 2 * odd + k % 2];
  };
  return LanesAre(EvenPairs(a, b),
                  [&](std::ptrdiff_t l) { return pick(l, 0); }) &&
         LanesAre(OddPairs(a, b), [&](std::ptrdiff_t l) { return pick(l, 1); });
}
#endif

#if FFT_LANES != 4
[[gnu::cold]] bool TransposeHolds() {
  Vec rows[kLanes];
  for (std::ptrdiff_t r = 0; r < kLanes; ++r) {
    rows[r] = LanesFrom(100.0 * static_cast<double>(r));
  }
  Transpose(rows);
  for (std::ptrdiff_t c = 0; c < kLanes; ++c) {
    if (!LanesAre(rows[c], [&](std::ptrdiff_t r) {
          return 100.0 * static_cast<double>(r) + static_cast<double>(c);
        })) {
      return false;
    }
  }
  return true;
}
#endif

#if FFT_LANES == 4
// JoinHalves puts two halves from memory together; StoreHalves writes a
// vector's halves to two places and nothing else.
[[gnu::cold]] bool HalvesHold() {
  const double low[2] = {Opaque(1.0), Opaque(2.0)};
  const double high[2] = {Opaque(3.0), Opaque(4.0)};
  const Vec joined = JoinHalves(low, high);
  if (!LanesAre(joined, [](std::ptrdiff_t l) {
        return 1.0 + static_cast<double>(l);
      })) {
    return false;
  }
  double memory[8];
  for (double& m : memory) m = kUntouched;
  StoreHalves(memory + 1, memory + 5, LanesFrom(10.0));
  const double expected[8] = {kUntouched, 10.0, 11.0, kUntouched,
                              kUntouched, 12.0, 13.0, kUntouched};
  return SameBits(memory, expected, 8);
}
#endif

// A tile's kLanes blocks of S points come in as S columns, lane b of column
// s being point s of block b, and go back as the blocks they were, with the
// doubles around them left alone.
template <std::ptrdiff_t S>
[[gnu::cold]] bool TileHolds() {
  constexpr std::ptrdiff_t kPoints = S * kLanes;
  double blocks[kPoints + 2];
  double back[kPoints + 2];
  blocks[0] = back[0] = blocks[kPoints + 1] = back[kPoints + 1] = kUntouched;
  for (std::ptrdiff_t k = 0; k < kPoints; ++k) {
    const std::ptrdiff_t block = k / S, point = k % S;
    blocks[k + 1] = Opaque(100.0) * static_cast<double>(block) +
                    static_cast<double>(point) + 0.5;
    back[k + 1] = kUntouched;
  }
  Vec columns[S];
  LoadTile<S>(blocks + 1, columns);
  for (std::ptrdiff_t c = 0; c < S; ++c) {
    if (!LanesAre(columns[c],
                  [&](std::ptrdiff_t b) { return blocks[1 + b * S + c]; })) {
      return false;
    }
  }
  StoreTile<S>(back + 1, columns);
  return SameBits(blocks, back, kPoints + 2);
}
[[gnu::cold]] bool TilesHold() {
  return TileHolds<kLanes>() && TileHolds<2 * kLanes>() &&
         TileHolds<4 * kLanes>();
}

// Pin changes no bit of what it holds.
[[gnu::cold]] bool PinHolds() {
  Vec a = LanesFrom(-3.0), b = LanesFrom(7.0);
  Pin(a, b);
  return LanesAre(
             a,
             [](std::ptrdiff_t l) { return -3.0 + static_cast<double>(l); }) &&
         LanesAre(
             b, [](std::ptrdiff_t l) { return 7.0 + static_cast<double>(l); });
}

// Every byte value as its double, lanes wholly inside the digits and lanes
// that run past len (zero from len on).
[[gnu::cold]] bool DigitLanesHold() {
  FftDigit digits[256 + kLanes];
  for (std::ptrdiff_t k = 0; k < 256 + kLanes; ++k) {
    digits[k] = static_cast<FftDigit>(Opaque(static_cast<double>(k - 128)));
  }
  for (std::ptrdiff_t from = 0; from < 256; from += kLanes) {
    if (!LanesAre(DigitLanes(digits, from, 256 + kLanes),
                  [&](std::ptrdiff_t l) {
                    return static_cast<double>(digits[from + l]);
                  })) {
      return false;
    }
  }
  for (std::ptrdiff_t len = 0; len < kLanes; ++len) {
    if (!LanesAre(DigitLanes(digits, 3, 3 + len), [&](std::ptrdiff_t l) {
          return l < len ? static_cast<double>(digits[3 + l]) : 0.0;
        })) {
      return false;
    }
  }
  return true;
}

// Magnitude clears only the sign; RoundedInts converts whole values.
[[gnu::cold]] bool MagnitudeAndIntsHold() {
  Vec v;
  for (std::ptrdiff_t l = 0; l < kLanes; ++l) {
    v[l] = Opaque((l % 2 == 0 ? -1.0 : 1.0) * (0.5 + static_cast<double>(l)));
  }
  v[0] = Opaque(-0.0);
  if (!LanesAre(Magnitude(v), [&](std::ptrdiff_t l) {
        return l == 0 ? 0.0 : 0.5 + static_cast<double>(l);
      })) {
    return false;
  }
  Vec whole;
  for (std::ptrdiff_t l = 0; l < kLanes; ++l) {
    whole[l] = Opaque((l % 2 == 0 ? -1.0 : 1.0) * (1 << (3 * l)));
  }
  whole[kLanes - 1] = Opaque(-2147483648.0);
  const IntVec ints = RoundedInts(whole);
  for (std::ptrdiff_t l = 0; l < kLanes; ++l) {
    if (static_cast<double>(ints[l]) != whole[l]) return false;
  }
  return true;
}

// The name of the first primitive that does not hold, or null.
[[gnu::cold]] const char* VocabularyFault() {
  if (!LoadStoreHold()) return "Load, Store, Splat";
  if (!UnpacksHold()) return "UnpackLow, UnpackHigh";
#if FFT_LANES == 8
  if (!PairsHold()) return "EvenPairs, OddPairs";
#endif
#if FFT_LANES != 4
  if (!TransposeHolds()) return "Transpose";
#endif
#if FFT_LANES == 4
  if (!HalvesHold()) return "JoinHalves, StoreHalves";
#endif
  if (!TilesHold()) return "LoadTile, StoreTile";
  if (!PinHolds()) return "Pin";
  if (!DigitLanesHold()) return "DigitLanes";
  if (!MagnitudeAndIntsHold()) return "Magnitude, RoundedInts";
  return nullptr;
}

}  // namespace FFT_KERNELS_NAMESPACE
