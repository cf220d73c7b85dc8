// The first and last passes of a transform: the digits weighted into
// points, and the points transformed back unweighted, scaled, rounded to
// integers and stored with what is added to them.
//
// What it holds: kRoundingShift; WeightDigits; StoreRoundedLanes,
// RoundLanes, RoundValues.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/kernels/butterflies.h"

namespace FFT_KERNELS_NAMESPACE {

// 1.5 * 2^52: adding and subtracting it rounds a double of magnitude below
// 2^51 to the nearest integer in the default rounding mode.
constexpr double kRoundingShift = 6755399441055744.0;

// The len digits weighted by the run `weights` into the M points of x.
void WeightDigits(const FftDigit* digits, std::int32_t len,
                  std::ptrdiff_t points, const double* weights, FftSplit x) {
  if (points < kLanes) {
    for (std::ptrdiff_t j = 0; j < points; ++j) {
      const double lo = j < len ? digits[j] : 0.0;
      const double hi = j + points < len ? digits[j + points] : 0.0;
      const Cx<double> w = Weight<double>(weights, j);
      x.re[j] = lo * w.re - hi * w.im;
      x.im[j] = lo * w.im + hi * w.re;
    }
    return;
  }
  // Three stretches: points with digits in both halves, points with digits
  // in the real half only (all of them when len <= M, as in most products),
  // and points with none.
  std::ptrdiff_t j = 0;
  for (; j < points && j + points < len; j += kLanes) {
    const Vec lo = DigitLanes(digits, j, len);
    const Vec hi = DigitLanes(digits, j + points, len);
    const Cx<Vec> w = Weight<Vec>(weights, j);
    Store(x.re + j, lo * w.re - hi * w.im);
    Store(x.im + j, lo * w.im + hi * w.re);
  }
  for (; j < points && j < len; j += kLanes) {
    const Vec lo = DigitLanes(digits, j, len);
    const Cx<Vec> w = Weight<Vec>(weights, j);
    Store(x.re + j, lo * w.re);
    Store(x.im + j, lo * w.im);
  }
  for (; j < points; j += kLanes) {
    Store(x.re + j, Vec{});
    Store(x.im + j, Vec{});
  }
}

// The rounded lanes' integers, plus add[at..] below addCount, stored at
// values + at, at most `limit` of them: the rarer case of RoundLanes, out of
// the loops' way.
__attribute__((noinline)) void StoreRoundedLanes(Vec rounded, std::ptrdiff_t at,
                                                 std::ptrdiff_t limit,
                                                 std::int32_t* values,
                                                 const std::int32_t* add,
                                                 std::ptrdiff_t addCount) {
  IntVec ints = RoundedInts(rounded);
  for (std::ptrdiff_t l = 0; l < kLanes && at + l < addCount; ++l) {
    ints[l] += add[at + l];
  }
  for (std::ptrdiff_t l = 0; l < kLanes && l < limit; ++l) {
    values[at + l] = ints[l];
  }
}

// Rounds W values, adds add[at..] (below addCount) and stores them at
// values + at, at most `limit` of them; widens `margin` by their distances
// from their integers.
KERNEL_INLINE void RoundLanes(Vec v, std::ptrdiff_t at, std::ptrdiff_t limit,
                              std::int32_t* values, const std::int32_t* add,
                              std::ptrdiff_t addCount, Vec* margin) {
  const Vec shift = Splat(kRoundingShift);
  const Vec rounded = (v + shift) - shift;
  const Vec distance = Magnitude(v - rounded);
  *margin = distance > *margin ? distance : *margin;
  if (limit >= kLanes && at >= addCount) {
    const IntVec ints = RoundedInts(rounded);
    std::memcpy(values + at, &ints, sizeof ints);
    return;
  }
  StoreRoundedLanes(rounded, at, limit, values, add, addCount);
}

// Unweights (by the run `weights`) and scales the transformed-back M points
// of x and writes the rounded values (see FftKernels::convolve); the largest
// rounding distance. 1/M is exact for a power of two; for a mixed size its
// relative error of at most 2^-53 moves no value near its rounding limit.
double RoundValues(FftSplit x, std::ptrdiff_t points, const double* weights,
                   std::int32_t count, std::int32_t* values,
                   const std::int32_t* add, std::int32_t addCount) {
  const double scale = 1.0 / static_cast<double>(points);
  double margin = 0.0;
  if (points < kLanes) {
    for (std::ptrdiff_t k = 0; k < count; ++k) {
      const std::ptrdiff_t j = k < points ? k : k - points;
      const Cx<double> c = TimesConjugate(Cx<double>{x.re[j], x.im[j]},
                                          Weight<double>(weights, j));
      const double v = (k < points ? c.re : c.im) * scale;
      const double rounded = (v + kRoundingShift) - kRoundingShift;
      const double distance = v > rounded ? v - rounded : rounded - v;
      margin = distance > margin ? distance : margin;
      values[k] =
          static_cast<std::int32_t>(rounded) + (k < addCount ? add[k] : 0);
    }
    return margin;
  }
  Vec widest = {};
  const Vec scaleLanes = Splat(scale);
  // Positions below M are the real parts, the rest the imaginary parts:
  // point j gives positions j and M + j, in one pass over the points.
  const std::ptrdiff_t low = count < points ? count : points;
  const std::ptrdiff_t high = count - points;
  for (std::ptrdiff_t j = 0; j < low; j += kLanes) {
    const Cx<Vec> y = {Load<Vec>(x.re + j), Load<Vec>(x.im + j)};
    const Cx<Vec> c = TimesConjugate(y, Weight<Vec>(weights, j));
    RoundLanes(c.re * scaleLanes, j, low - j, values, add, addCount, &widest);
    if (j < high) {
      RoundLanes(c.im * scaleLanes, points + j, high - j, values, add, addCount,
                 &widest);
    }
  }
  for (std::ptrdiff_t l = 0; l < kLanes; ++l) {
    margin = widest[l] > margin ? widest[l] : margin;
  }
  return margin;
}

}  // namespace FFT_KERNELS_NAMESPACE
