// The vector vocabulary's two-lane forms (see vector_lanes.h): the baseline
// set's vectors, which every target's default flags serve (SSE2 on x86-64,
// NEON on aarch64, plain doubles elsewhere). Nothing here needs an
// instruction-set escape.
//
// What it holds: UnpackLow, UnpackHigh, Transpose, LoadTile,
// StoreTile, Pin.
#pragma once

namespace FFT_KERNELS_NAMESPACE {

// The even (Low) or odd (High) lanes of a and b interleaved: one
// instruction without an index vector.
KERNEL_INLINE Vec UnpackLow(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 0, 2);
}
KERNEL_INLINE Vec UnpackHigh(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 1, 3);
}

// Transposes the 2 x 2 matrix whose rows are v[0..2): one round of unpacks.
KERNEL_INLINE void Transpose(Vec* v) {
  Vec next[kLanes];
  for (std::ptrdiff_t k = 0; k < kLanes; k += 2) {
    next[k] = UnpackLow(v[k], v[k + 1]);
    next[k + 1] = UnpackHigh(v[k], v[k + 1]);
  }
  for (std::ptrdiff_t k = 0; k < kLanes; ++k) v[k] = next[k];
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

// Holds a and b in registers from here on; on two lanes the compiler's own
// choice measured as good, so nothing is held.
KERNEL_INLINE void Pin(Vec& /*a*/, Vec& /*b*/) {}

}  // namespace FFT_KERNELS_NAMESPACE
