// The vector vocabulary's four-lane forms (see vector_lanes.h): the AVX2
// set's 256-bit vectors, tuned for processors that carry out each 256-bit
// operation as two 128-bit halves. Holds the set's instruction-set escapes:
// the high-half extract and the register pin.
//
// What it holds: UnpackLow, UnpackHigh, JoinHalves, StoreHalves,
// LoadTransposed and StoreTransposed (through 128-bit halves), LoadTile,
// StoreTile, Pin.
#pragma once

#if defined(__AVX__)
#include <immintrin.h>
#endif

namespace FFT_KERNELS_NAMESPACE {

// The even (Low) or odd (High) lanes of a and b interleaved, within each
// 128-bit half: one instruction without an index vector.
KERNEL_INLINE Vec UnpackLow(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 0, 4, 2, 6);
}
KERNEL_INLINE Vec UnpackHigh(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 1, 5, 3, 7);
}

// The 4 x 4 blocks of a tile on four lanes move through 128-bit halves:
// each vector is put together from two halves of rows in memory, so one
// round of unpacks finishes the transpose. The pairs round in registers
// would cross the 128-bit halves, which on processors that split 256-bit
// vectors costs several times an unpack.
using Half = double __attribute__((vector_size(16)));
KERNEL_INLINE Vec JoinHalves(const double* low, const double* high) {
  Half lo, hi;
  std::memcpy(&lo, low, sizeof lo);
  std::memcpy(&hi, high, sizeof hi);
  return __builtin_shufflevector(lo, hi, 0, 1, 2, 3);
}
KERNEL_INLINE void StoreHalves(double* low, double* high, Vec v) {
  const Half lo = __builtin_shufflevector(v, v, 0, 1);
#if defined(__AVX__)
  // The high half by an extract, which the compiler would otherwise form
  // with a lane-crossing permute.
  const Half hi = _mm256_extractf128_pd(v, 1);
#else
  const Half hi = __builtin_shufflevector(v, v, 2, 3);
#endif
  std::memcpy(low, &lo, sizeof lo);
  std::memcpy(high, &hi, sizeof hi);
}

// Rows r0..r3 (4 doubles each, `stride` apart from rows) as columns c0..c3:
// pairs t0 = (r0, r2) and t1 = (r1, r3) of the first two doubles unpack into
// c0 and c1, those of the last two into c2 and c3.
KERNEL_INLINE void LoadTransposed(const double* rows, std::ptrdiff_t stride,
                                  Vec* columns) {
  const double* r[4] = {rows, rows + stride, rows + 2 * stride,
                        rows + 3 * stride};
  for (std::ptrdiff_t k = 0; k < 4; k += 2) {
    const Vec t0 = JoinHalves(r[0] + k, r[2] + k);
    const Vec t1 = JoinHalves(r[1] + k, r[3] + k);
    columns[k] = UnpackLow(t0, t1);
    columns[k + 1] = UnpackHigh(t0, t1);
  }
}
KERNEL_INLINE void StoreTransposed(double* rows, std::ptrdiff_t stride,
                                   const Vec* columns) {
  double* r[4] = {rows, rows + stride, rows + 2 * stride, rows + 3 * stride};
  for (std::ptrdiff_t k = 0; k < 4; k += 2) {
    const Vec t0 = UnpackLow(columns[k], columns[k + 1]);
    const Vec t1 = UnpackHigh(columns[k], columns[k + 1]);
    StoreHalves(r[0] + k, r[2] + k, t0);
    StoreHalves(r[1] + k, r[3] + k, t1);
  }
}

// kLanes blocks of S points from base (block b at base + b*S) as S column
// vectors, column s holding point s of every block, a 4 x 4 block at a
// time; and such columns back into the blocks.
template <std::ptrdiff_t S>
KERNEL_INLINE void LoadTile(const double* base, Vec* columns) {
  for (std::ptrdiff_t half = 0; half < S / kLanes; ++half) {
    LoadTransposed(base + half * kLanes, S, columns + half * kLanes);
  }
}
template <std::ptrdiff_t S>
KERNEL_INLINE void StoreTile(double* base, Vec* columns) {
  for (std::ptrdiff_t half = 0; half < S / kLanes; ++half) {
    StoreTransposed(base + half * kLanes, S, columns + half * kLanes);
  }
}

// Holds a and b as they are in registers from here on: the compiler may no
// longer fold their reads into the arithmetic that uses them. On the
// four-lane set it folds each twiddle into both of its products and reads
// points twice to save registers, 22 loads per radix-4 butterfly where 14
// do, and loads are what such a step runs short of first on a processor
// with only AVX2 (pinned, products 3 % faster there).
KERNEL_INLINE void Pin(Vec& a, Vec& b) {
#if defined(__AVX2__)
  asm("" : "+x"(a), "+x"(b));
#else
  static_cast<void>(a);
  static_cast<void>(b);
#endif
}

}  // namespace FFT_KERNELS_NAMESPACE
