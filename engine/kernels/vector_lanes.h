// The kernels' vector vocabulary: a vector of FFT_LANES doubles and every
// primitive the kernels build on, written once here and, where a lane count
// needs its own form, in vector_lanes2.h, vector_lanes4.h or vector_lanes8.h.
// No other kernel file names an instruction-set header, an intrinsic or an
// asm statement. Included by fft_kernels_impl.h within the unit's namespace
// setup, and checked primitive by primitive by vector_lanes_check.h.
//
// What it holds:
// - Vec, IntVec and the raw-bit vectors; kLanes, kWidth<T>;
// - Load, Store, Splat;
// - per lane count: the shuffles of a transpose (UnpackLow, UnpackHigh and,
//   on eight lanes, EvenPairs and OddPairs), Transpose (two and eight
//   lanes), the half joins and stores and the transposes through halves
//   (four lanes), LoadTile and StoreTile (kLanes blocks of a tile as column
//   vectors and back), Pin (holds two vectors in registers);
// - DigitLanes (digits as doubles), Magnitude, RoundedInts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/kernels/always_inline.h"
#include "engine/kernels/fft_kernels.h"

#ifndef FFT_LANES
#error "FFT_LANES must be defined before including vector_lanes.h"
#endif

namespace FFT_KERNELS_NAMESPACE {

constexpr std::ptrdiff_t kLanes = FFT_LANES;
using Vec = double __attribute__((vector_size(8 * FFT_LANES)));
using IntVec = std::int32_t __attribute__((vector_size(4 * FFT_LANES)));
// Raw bits: bytes of digits, and doubles.
using ByteBits = std::uint8_t __attribute__((vector_size(FFT_LANES)));
using DoubleBits = std::uint64_t __attribute__((vector_size(8 * FFT_LANES)));

template <typename T>
T Load(const double* p);
template <>
KERNEL_INLINE double Load<double>(const double* p) {
  return *p;
}
template <>
KERNEL_INLINE Vec Load<Vec>(const double* p) {
  Vec v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
KERNEL_INLINE void Store(double* p, double v) { *p = v; }
KERNEL_INLINE void Store(double* p, Vec v) { std::memcpy(p, &v, sizeof v); }

template <typename T>
constexpr std::ptrdiff_t kWidth = sizeof(T) / sizeof(double);

KERNEL_INLINE Vec Splat(double s) {
  Vec v = {};
  for (std::ptrdiff_t l = 0; l < kLanes; ++l) v[l] = s;
  return v;
}

}  // namespace FFT_KERNELS_NAMESPACE

#if FFT_LANES == 2
#include "engine/kernels/vector_lanes2.h"
#elif FFT_LANES == 4
#include "engine/kernels/vector_lanes4.h"
#elif FFT_LANES == 8
#include "engine/kernels/vector_lanes8.h"
#else
#error "FFT_LANES must be 2, 4 or 8"
#endif

namespace FFT_KERNELS_NAMESPACE {

// digits[from .. from+W) as doubles, zero at and beyond len.
KERNEL_INLINE Vec DigitLanes(const FftDigit* digits, std::ptrdiff_t from,
                             std::ptrdiff_t len) {
  Vec v = {};
  if (from + kLanes <= len) {
    // Offset by 128 to be unsigned, widened with zeros into the low bits of
    // 2^52, and 2^52 + 128 subtracted again, exactly: a zero extension, an
    // or and a subtraction on every instruction set, where a sign extension
    // to doubles takes several steps, or (the baseline) one per lane.
    ByteBits offset;
    std::memcpy(&offset, digits + from, sizeof offset);
    offset ^= 0x80;
    const DoubleBits bits =
        __builtin_convertvector(offset, DoubleBits) | 0x4330000000000000u;
    std::memcpy(&v, &bits, sizeof v);
    v -= 4503599627370624.0;  // 2^52 + 128
  } else {
    for (std::ptrdiff_t l = 0; l < kLanes && from + l < len; ++l) {
      v[l] = digits[from + l];
    }
  }
  return v;
}

// |v| of each lane: its sign bit cleared.
KERNEL_INLINE Vec Magnitude(Vec v) {
  DoubleBits bits;
  std::memcpy(&bits, &v, sizeof bits);
  bits &= 0x7fffffffffffffffu;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Each lane of v, an integer-valued double within the 32-bit range, as an
// integer.
KERNEL_INLINE IntVec RoundedInts(Vec v) {
  return __builtin_convertvector(v, IntVec);
}

}  // namespace FFT_KERNELS_NAMESPACE
