// The self-test of the carry walk's vocabulary (vector_lanes_int.h): each
// primitive, run on fixed values and checked lane by lane against what it
// must give, in the walk's own unit with its own instruction-set flags. A
// walk whose vocabulary is wrong names the first primitive that failed
// (FftCarryWalkEntry::vocabularyFault).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/kernels/fft_kernels.h"
#include "engine/kernels/vector_lanes_int.h"

namespace CARRY_WALK_NAMESPACE {

// The checks run only in the tests: cold, so that the compiler keeps them
// apart from the walk a run executes.
//
// v by way of memory the compiler cannot see into, so that each primitive
// runs as the unit's instructions instead of being worked out while the
// unit is compiled.
[[gnu::cold]] std::int32_t Opaque(std::int32_t v) {
  volatile std::int32_t held = v;
  return held;
}

// Vectors of kind V whose elements count up from first: element i is
// first + i, wrapped to the element type.
template <typename V>
[[gnu::cold]] V CountingFrom(std::int32_t first) {
  V v;
  for (std::int32_t i = 0; i < kElements<V>; ++i) {
    v[i] = static_cast<decltype(v[0] + 0)>(Opaque(first + i));
  }
  return v;
}

template <typename V, typename Expected>
[[gnu::cold]] bool ElementsAre(V v, Expected expected) {
  for (std::int32_t i = 0; i < kElements<V>; ++i) {
    if (v[i] != expected(i)) return false;
  }
  return true;
}

// Within each 16-byte part, Low interleaves the first halves of the parts
// of a and b, High their second halves.
template <typename V>
[[gnu::cold]] bool ZipsHoldFor() {
  const V a = CountingFrom<V>(1), b = CountingFrom<V>(65);
  constexpr std::int32_t kPart = kPartElements<V>;
  auto pick = [&](std::int32_t i, std::int32_t high) {
    const std::int32_t part = i / kPart, k = i % kPart;
    const std::int32_t at = part * kPart + high * (kPart / 2) + k / 2;
    return k % 2 == 0 ? a[at] : b[at];
  };
  return ElementsAre(ZipLow(a, b),
                     [&](std::int32_t i) { return pick(i, 0); }) &&
         ElementsAre(ZipHigh(a, b), [&](std::int32_t i) { return pick(i, 1); });
}
[[gnu::cold]] bool ZipsHold() {
  return ZipsHoldFor<IntLanes>() && ZipsHoldFor<PairLanes>() &&
         ZipsHoldFor<ShortLanes>() && ZipsHoldFor<ByteLanes>();
}

[[gnu::cold]] bool TransposeHolds() {
  IntLanes rows[kLanes];
  for (std::int32_t r = 0; r < kLanes; ++r) {
    rows[r] = CountingFrom<IntLanes>(100 * r);
  }
  Transpose(rows);
  for (std::int32_t c = 0; c < kLanes; ++c) {
    if (!ElementsAre(rows[c], [&](std::int32_t r) { return 100 * r + c; })) {
      return false;
    }
  }
  return true;
}

// Within each 16-byte part, the narrowed elements of a's part, then those
// of b's; every value a digit, negative ones included.
[[gnu::cold]] bool NarrowHolds() {
  const IntLanes a = CountingFrom<IntLanes>(-9), b = CountingFrom<IntLanes>(2);
  const ShortLanes shorts = Narrow(a, b);
  constexpr std::int32_t kIntPart = kPartElements<IntLanes>;
  if (!ElementsAre(shorts, [&](std::int32_t i) {
        const std::int32_t part = i / (2 * kIntPart), k = i % (2 * kIntPart);
        const IntLanes& from = k < kIntPart ? a : b;
        return static_cast<std::int16_t>(from[part * kIntPart + k % kIntPart]);
      })) {
    return false;
  }
  const ShortLanes c = CountingFrom<ShortLanes>(-9);
  const ShortLanes d = CountingFrom<ShortLanes>(-7);
  constexpr std::int32_t kShortPart = kPartElements<ShortLanes>;
  return ElementsAre(Narrow(c, d), [&](std::int32_t i) {
    const std::int32_t part = i / (2 * kShortPart), k = i % (2 * kShortPart);
    const ShortLanes& from = k < kShortPart ? c : d;
    return static_cast<std::int8_t>(from[part * kShortPart + k % kShortPart]);
  });
}

// Eight positions of kLanes stretches, one vector each, turned back into
// each stretch's own eight digits, with nothing written around them.
[[gnu::cold]] bool StoreTurnedHolds() {
  IntLanes digit[kTurnedDigits];
  for (std::int32_t j = 0; j < kTurnedDigits; ++j) {
    for (std::int32_t l = 0; l < kLanes; ++l) {
      digit[j][l] = Opaque((j * kLanes + l) % 19 - 9);
    }
  }
  constexpr std::int32_t kRoom = kTurnedDigits + 2;
  FftDigit memory[kLanes * kRoom];
  std::memset(memory, 0x55, sizeof memory);
  FftDigit* out[kLanes];
  for (std::int32_t l = 0; l < kLanes; ++l) {
    out[l] = memory + std::ptrdiff_t{l} * kRoom + 1;
  }
  StoreTurned(digit, out);
  for (std::int32_t l = 0; l < kLanes; ++l) {
    for (std::int32_t k = 0; k < kRoom; ++k) {
      const bool inside = k >= 1 && k <= kTurnedDigits;
      const FftDigit want =
          inside ? static_cast<FftDigit>(digit[k - 1][l]) : FftDigit{0x55};
      if (memory[l * kRoom + k] != want) return false;
    }
  }
  return true;
}

[[gnu::cold]] bool LoadLanesHolds() {
  std::int32_t memory[kLanes + 1];
  for (std::int32_t l = 0; l <= kLanes; ++l) memory[l] = Opaque(-3 * l);
  return ElementsAre(LoadLanes(memory + 1),
                     [&](std::int32_t l) { return memory[l + 1]; });
}

// The name of the first primitive that does not hold, or null.
[[gnu::cold]] const char* VocabularyFault() {
  if (!ZipsHold()) return "ZipLow, ZipHigh";
  if (!TransposeHolds()) return "Transpose";
  if (!NarrowHolds()) return "Narrow";
  if (!StoreTurnedHolds()) return "StoreTurned";
  if (!LoadLanesHolds()) return "LoadLanes";
  return nullptr;
}

}  // namespace CARRY_WALK_NAMESPACE
