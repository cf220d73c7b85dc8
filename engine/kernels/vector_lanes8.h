// The vector vocabulary's eight-lane forms (see vector_lanes.h): the widest
// set's vectors, built with AVX-512F, and the same source on the target's
// default instructions for the tests. Nothing here needs an
// instruction-set escape.
//
// What it holds: UnpackLow, UnpackHigh, EvenPairs, OddPairs, Transpose,
// LoadTile, StoreTile, Pin.
#pragma once

namespace FFT_KERNELS_NAMESPACE {

// The shuffles of a transpose, each one the processors do in a single
// instruction without an index vector: the even (Low) or odd (High) lanes
// of a and b interleaved, and the even (EvenPairs) or odd (OddPairs) pairs
// of lanes of a followed by those of b.
KERNEL_INLINE Vec UnpackLow(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 0, 8, 2, 10, 4, 12, 6, 14);
}
KERNEL_INLINE Vec UnpackHigh(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 1, 9, 3, 11, 5, 13, 7, 15);
}
KERNEL_INLINE Vec EvenPairs(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 0, 1, 4, 5, 8, 9, 12, 13);
}
KERNEL_INLINE Vec OddPairs(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 2, 3, 6, 7, 10, 11, 14, 15);
}

// Transposes the 8 x 8 matrix whose rows are v[0..8). The first round
// unpacks row pairs, so each pair of lanes holds a column's two entries of
// two rows; each later round, stride s, gathers the pairs of rows k and
// k+s: the even pairs hold the columns of one half, the odd pairs the other.
KERNEL_INLINE void Transpose(Vec* v) {
  Vec next[kLanes];
  for (std::ptrdiff_t k = 0; k < kLanes; k += 2) {
    next[k] = UnpackLow(v[k], v[k + 1]);
    next[k + 1] = UnpackHigh(v[k], v[k + 1]);
  }
  for (std::ptrdiff_t k = 0; k < kLanes; ++k) v[k] = next[k];
  for (std::ptrdiff_t stride = 2; stride < kLanes; stride *= 2) {
    for (std::ptrdiff_t k = 0; k < kLanes; ++k) {
      if ((k & stride) != 0) continue;
      next[k] = EvenPairs(v[k], v[k + stride]);
      next[k + stride] = OddPairs(v[k], v[k + stride]);
    }
    for (std::ptrdiff_t k = 0; k < kLanes; ++k) v[k] = next[k];
  }
}

// kLanes blocks of S points from base (block b at base + b*S) as S column
// vectors, column s holding point s of every block, in groups of kLanes
// columns transposed from kLanes rows; and such columns back into the
// blocks (columns is left changed).
template <std::ptrdiff_t S>
KERNEL_INLINE void LoadTile(const double* base, Vec* columns) {
  for (std::ptrdiff_t half = 0; half < S / kLanes; ++half) {
    Vec* part = columns + half * kLanes;
    for (std::ptrdiff_t b = 0; b < kLanes; ++b) {
      part[b] = Load<Vec>(base + b * S + half * kLanes);
    }
    Transpose(part);
  }
}
template <std::ptrdiff_t S>
KERNEL_INLINE void StoreTile(double* base, Vec* columns) {
  for (std::ptrdiff_t half = 0; half < S / kLanes; ++half) {
    Vec* part = columns + half * kLanes;
    Transpose(part);
    for (std::ptrdiff_t b = 0; b < kLanes; ++b) {
      Store(base + b * S + half * kLanes, part[b]);
    }
  }
}

// Holds a and b in registers from here on; the widest set has registers
// enough that the compiler's own choice measured as good, so nothing is
// held.
KERNEL_INLINE void Pin(Vec& /*a*/, Vec& /*b*/) {}

}  // namespace FFT_KERNELS_NAMESPACE
