// The carry walk's vector vocabulary: vectors of CARRY_WALK_LANES 32-bit
// lanes (4 or 8) and every primitive the walk builds on, written once here
// and, where a lane count needs its own form, in vector_lanes_int4.h or
// vector_lanes_int8.h. No other walk file names an instruction-set header or an
// intrinsic. Included by carry_walk_lanes.h, and checked primitive by
// primitive by vector_lanes_int_check.h.
//
// What it holds:
// - IntLanes and its views (unsigned, float, pairs, shorts, bytes);
// - Shuffle, ZipLow, ZipHigh (within each 16-byte part), the halves'
//   shuffles, Transpose;
// - per lane count: Narrow (lanes cut to half their width);
// - LoadLanes, StoreTurned (eight digits of each lane to its own place).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/kernels/always_inline.h"
#include "engine/kernels/fft_kernels.h"

#ifndef CARRY_WALK_LANES
#error "CARRY_WALK_LANES must be defined before including vector_lanes_int.h"
#endif

namespace CARRY_WALK_NAMESPACE {

constexpr std::int32_t kLanes = CARRY_WALK_LANES;
static_assert(kLanes == 4 || kLanes == 8);
constexpr std::int32_t kVectorBytes = 4 * kLanes;
using IntLanes = std::int32_t __attribute__((vector_size(kVectorBytes)));
using UintLanes = std::uint32_t __attribute__((vector_size(kVectorBytes)));
using FloatLanes = float __attribute__((vector_size(kVectorBytes)));
using PairLanes = std::int64_t __attribute__((vector_size(kVectorBytes)));
using ShortLanes = std::int16_t __attribute__((vector_size(kVectorBytes)));
using ByteLanes = std::int8_t __attribute__((vector_size(kVectorBytes)));

// Digits StoreTurned writes per lane: eight make one 64-bit store.
constexpr std::int32_t kTurnedDigits = 8;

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

}  // namespace CARRY_WALK_NAMESPACE

#if CARRY_WALK_LANES == 4
#include "engine/kernels/vector_lanes_int4.h"
#elif CARRY_WALK_LANES == 8
#include "engine/kernels/vector_lanes_int8.h"
#else
#error "CARRY_WALK_LANES must be 4 or 8"
#endif

namespace CARRY_WALK_NAMESPACE {

KERNEL_INLINE IntLanes LoadLanes(const std::int32_t* p) {
  IntLanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Writes digit[j] lane l to out[l][j], j < kTurnedDigits: the digits of
// kLanes stretches turned back from one vector per position.
KERNEL_INLINE void StoreTurned(const IntLanes* digit, FftDigit* const* out) {
  static_assert(kTurnedDigits == 8);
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
      std::memcpy(out[4 * p + l], &lanes[l], kTurnedDigits);
    }
  }
}

}  // namespace CARRY_WALK_NAMESPACE
