// Complex arithmetic for the transform code, over single doubles or over
// lanes: two neighbouring values of a run worked on together.
//
// Every lane operation is written element by element in plain C++; the
// compiler turns such pairs into two-wide vector instructions where the
// machine has them. Either way each lane sees exactly the IEEE operations of
// the scalar form, so results do not depend on whether that happened.
#pragma once

#include <cstdint>

#include "fft/engine/fft_transform.h"

inline constexpr std::int32_t kLaneCount = 2;

struct Lanes {
  double v[kLaneCount];
};

inline Lanes operator+(Lanes a, Lanes b) {
  return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}};
}
inline Lanes operator-(Lanes a, Lanes b) {
  return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}};
}
inline Lanes operator*(Lanes a, Lanes b) {
  return {{a.v[0] * b.v[0], a.v[1] * b.v[1]}};
}
inline Lanes operator-(Lanes a) { return {{-a.v[0], -a.v[1]}}; }

// Values p[0], p[1] (or p[1], p[0] reversed) into lanes 0 and 1, and back.
inline Lanes LoadLanes(const double* p) { return {{p[0], p[1]}}; }
inline Lanes LoadLanesReversed(const double* p) { return {{p[1], p[0]}}; }
inline void StoreLanes(double* p, Lanes a) {
  p[0] = a.v[0];
  p[1] = a.v[1];
}
inline void StoreLanesReversed(double* p, Lanes a) {
  p[1] = a.v[0];
  p[0] = a.v[1];
}

template <typename T>
struct ComplexOf {
  T re;
  T im;
};
using Complex = ComplexOf<double>;
using ComplexLanes = ComplexOf<Lanes>;

template <typename T>
ComplexOf<T> operator+(ComplexOf<T> a, ComplexOf<T> b) {
  return {a.re + b.re, a.im + b.im};
}
template <typename T>
ComplexOf<T> operator-(ComplexOf<T> a, ComplexOf<T> b) {
  return {a.re - b.re, a.im - b.im};
}
template <typename T>
ComplexOf<T> operator*(ComplexOf<T> a, ComplexOf<T> b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
// a * conj(w), without forming conj(w).
template <typename T>
ComplexOf<T> TimesConjugate(ComplexOf<T> a, ComplexOf<T> w) {
  return {a.re * w.re + a.im * w.im, a.im * w.re - a.re * w.im};
}
template <typename T>
ComplexOf<T> Conjugate(ComplexOf<T> a) {
  return {a.re, -a.im};
}
template <typename T>
ComplexOf<T> TimesI(ComplexOf<T> a) {
  return {-a.im, a.re};
}
template <typename T>
ComplexOf<T> TimesMinusI(ComplexOf<T> a) {
  return {a.im, -a.re};
}

// Element k of a split signal, and element k and k+1 as lanes.
inline Complex At(SplitSignal x, std::int32_t k) { return {x.re[k], x.im[k]}; }
inline void Set(SplitSignal x, std::int32_t k, Complex v) {
  x.re[k] = v.re;
  x.im[k] = v.im;
}
inline ComplexLanes LanesAt(SplitSignal x, std::int32_t k) {
  return {LoadLanes(x.re + k), LoadLanes(x.im + k)};
}
inline void SetLanes(SplitSignal x, std::int32_t k, ComplexLanes v) {
  StoreLanes(x.re + k, v.re);
  StoreLanes(x.im + k, v.im);
}
// Elements k+1 and k, in this order, as lanes 0 and 1.
inline ComplexLanes LanesDownFrom(SplitSignal x, std::int32_t k) {
  return {LoadLanesReversed(x.re + k), LoadLanesReversed(x.im + k)};
}
inline void SetLanesDownFrom(SplitSignal x, std::int32_t k, ComplexLanes v) {
  StoreLanesReversed(x.re + k, v.re);
  StoreLanesReversed(x.im + k, v.im);
}
