// Complex arithmetic over single doubles or the unit's vectors, the radix-4
// butterflies, and the reads of the fixed tables' roots and weights.
//
// What it holds: Cx and its operators, TimesConjugate, TimesI, TimesMinusI;
// Quad, ForwardButterfly, InverseButterfly and Butterfly<kForward> (the
// direction chosen in one place); Pinned; Log2; StepRoot, Weight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/kernels/fft_kernels.h"
#include "engine/kernels/vector_lanes.h"

namespace FFT_KERNELS_NAMESPACE {

template <typename T>
struct Cx {
  T re;
  T im;
};
template <typename T>
KERNEL_INLINE Cx<T> operator+(Cx<T> a, Cx<T> b) {
  return {a.re + b.re, a.im + b.im};
}
template <typename T>
KERNEL_INLINE Cx<T> operator-(Cx<T> a, Cx<T> b) {
  return {a.re - b.re, a.im - b.im};
}
template <typename T>
KERNEL_INLINE Cx<T> operator*(Cx<T> a, Cx<T> b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
// a * conj(w), without forming conj(w).
template <typename T>
KERNEL_INLINE Cx<T> TimesConjugate(Cx<T> a, Cx<T> w) {
  return {a.re * w.re + a.im * w.im, a.im * w.re - a.re * w.im};
}
template <typename T>
KERNEL_INLINE Cx<T> TimesI(Cx<T> a) {
  return {-a.im, a.re};
}
template <typename T>
KERNEL_INLINE Cx<T> TimesMinusI(Cx<T> a) {
  return {a.im, -a.re};
}

template <typename T>
struct Quad {
  Cx<T> x[4];
};

template <typename T>
KERNEL_INLINE void ForwardButterfly(Quad<T>& q, Cx<T> w1, Cx<T> w2, Cx<T> w3) {
  const Cx<T> a0 = q.x[0] + q.x[2], a1 = q.x[0] - q.x[2];
  const Cx<T> b0 = q.x[1] + q.x[3], b1 = TimesI(q.x[1] - q.x[3]);
  q.x[0] = a0 + b0;
  q.x[1] = (a0 - b0) * w2;
  q.x[2] = (a1 + b1) * w1;
  q.x[3] = (a1 - b1) * w3;
}
template <typename T>
KERNEL_INLINE void InverseButterfly(Quad<T>& q, Cx<T> w1, Cx<T> w2, Cx<T> w3) {
  const Cx<T> u1 = TimesConjugate(q.x[1], w2);
  const Cx<T> u2 = TimesConjugate(q.x[2], w1);
  const Cx<T> u3 = TimesConjugate(q.x[3], w3);
  const Cx<T> a0 = q.x[0] + u1, b0 = q.x[0] - u1;
  const Cx<T> a1 = u2 + u3, b1 = TimesMinusI(u2 - u3);
  q.x[0] = a0 + a1;
  q.x[1] = b0 + b1;
  q.x[2] = a0 - a1;
  q.x[3] = b0 - b1;
}
// Span 4: every twiddle is 1.
template <typename T>
KERNEL_INLINE void ForwardButterfly(Quad<T>& q) {
  const Cx<T> a0 = q.x[0] + q.x[2], a1 = q.x[0] - q.x[2];
  const Cx<T> b0 = q.x[1] + q.x[3], b1 = TimesI(q.x[1] - q.x[3]);
  q.x[0] = a0 + b0;
  q.x[1] = a0 - b0;
  q.x[2] = a1 + b1;
  q.x[3] = a1 - b1;
}
template <typename T>
KERNEL_INLINE void InverseButterfly(Quad<T>& q) {
  const Cx<T> a0 = q.x[0] + q.x[1], b0 = q.x[0] - q.x[1];
  const Cx<T> a1 = q.x[2] + q.x[3], b1 = TimesMinusI(q.x[2] - q.x[3]);
  q.x[0] = a0 + a1;
  q.x[1] = b0 + b1;
  q.x[2] = a0 - a1;
  q.x[3] = b0 - b1;
}

// The radix-4 butterfly of the transform's direction: forward, or its
// mirror with conjugate twiddles; with no roots, the untwiddled one.
template <bool kForward, typename T>
KERNEL_INLINE void Butterfly(Quad<T>& q, Cx<T> w1, Cx<T> w2, Cx<T> w3) {
  if constexpr (kForward) {
    ForwardButterfly(q, w1, w2, w3);
  } else {
    InverseButterfly(q, w1, w2, w3);
  }
}
template <bool kForward, typename T>
KERNEL_INLINE void Butterfly(Quad<T>& q) {
  if constexpr (kForward) {
    ForwardButterfly(q);
  } else {
    InverseButterfly(q);
  }
}

// v as it is, but held in registers from here on where the set pins
// vectors (Pin); single doubles are left to the compiler.
template <typename T>
KERNEL_INLINE Cx<T> Pinned(Cx<T> v) {
  if constexpr (!std::is_same_v<T, double>) Pin(v.re, v.im);
  return v;
}

KERNEL_INLINE std::int32_t Log2(std::ptrdiff_t n) {
  std::int32_t log = 0;
  while ((std::ptrdiff_t{1} << log) < n) ++log;
  return log;
}

// w^(f*j) of a step, f = 1..3, as T (j .. j+width-1 for vectors).
template <typename T>
KERNEL_INLINE Cx<T> StepRoot(const double* run, std::ptrdiff_t f,
                             std::ptrdiff_t j) {
  const double* at = run + StepRootAt(f, j);
  return {Load<T>(at), Load<T>(at + kFftTableGroup)};
}

// phi^j of a size's weights (j .. j+width-1 for vectors).
template <typename T>
KERNEL_INLINE Cx<T> Weight(const double* run, std::ptrdiff_t j) {
  const double* at = run + WeightAt(j);
  return {Load<T>(at), Load<T>(at + kFftTableGroup)};
}

}  // namespace FFT_KERNELS_NAMESPACE
