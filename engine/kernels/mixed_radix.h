// Mixed sizes of odd * 2^m points, odd = 3^b * 5^c: a radix-3 or radix-5
// step over the whole signal splits it into parts, each of which goes on
// the same way down to parts of 2^m points, which take the power-of-two
// transforms (radix4_steps.h).
//
// What it holds: the small transforms of 3 and 5 points; RadixStep,
// RadixStepOf, MixedWeights; ForwardSteps and ProductSteps (the plan's
// radix steps depth first, part by part, then its power-of-two schedule).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/kernels/butterflies.h"
#include "engine/kernels/radix4_steps.h"

namespace FFT_KERNELS_NAMESPACE {

// The small transforms of the radix step, forward with root e^(2*pi*i/R)
// (kSign = 1) or inverse with its conjugate (kSign = -1), in place on x[0..R).
// The constants are the doubles nearest cos and sin of 2*pi/3, 2*pi/5 and
// 4*pi/5.
constexpr double kSin3 = 0.8660254037844386;    // sin(2pi/3)
constexpr double kCos5a = 0.30901699437494745;  // cos(2pi/5)
constexpr double kCos5b = -0.8090169943749475;  // cos(4pi/5)
constexpr double kSin5a = 0.9510565162951535;   // sin(2pi/5)
constexpr double kSin5b = 0.5877852522924731;   // sin(4pi/5)

template <typename T, int kSign>
KERNEL_INLINE void SmallTransform3(Cx<T>* x) {
  const Cx<T> t1 = x[1] + x[2], t2 = x[1] - x[2];
  const T half = T{} + 0.5, sine = T{} + kSign * kSin3;
  const Cx<T> a = {x[0].re - half * t1.re, x[0].im - half * t1.im};
  const Cx<T> b = {sine * t2.re, sine * t2.im};
  x[0] = x[0] + t1;
  x[1] = a + TimesI(b);
  x[2] = a - TimesI(b);
}

template <typename T, int kSign>
KERNEL_INLINE void SmallTransform5(Cx<T>* x) {
  const Cx<T> t1 = x[1] + x[4], t2 = x[2] + x[3];
  const Cx<T> t3 = x[1] - x[4], t4 = x[2] - x[3];
  const T ca = T{} + kCos5a, cb = T{} + kCos5b;
  const T sa = T{} + kSign * kSin5a, sb = T{} + kSign * kSin5b;
  const Cx<T> a1 = {x[0].re + ca * t1.re + cb * t2.re,
                    x[0].im + ca * t1.im + cb * t2.im};
  const Cx<T> a2 = {x[0].re + cb * t1.re + ca * t2.re,
                    x[0].im + cb * t1.im + ca * t2.im};
  const Cx<T> b1 = {sa * t3.re + sb * t4.re, sa * t3.im + sb * t4.im};
  const Cx<T> b2 = {sb * t3.re - sa * t4.re, sb * t3.im - sa * t4.im};
  x[0] = x[0] + t1 + t2;
  x[1] = a1 + TimesI(b1);
  x[4] = a1 - TimesI(b1);
  x[2] = a2 + TimesI(b2);
  x[3] = a2 - TimesI(b2);
}

template <std::ptrdiff_t R, typename T, int kSign>
KERNEL_INLINE void SmallTransform(Cx<T>* x) {
  if constexpr (R == 3) {
    SmallTransform3<T, kSign>(x);
  } else {
    SmallTransform5<T, kSign>(x);
  }
}

// The radix-R step over all M = R*P points of x: for each j < P, the R
// points j + r*P. Forward: their small transform, point k then times
// w^(k*j), w = e^(2*pi*i/M); so part k holds the signal whose P-point
// transform gives the M-point transform at k, k+R, k+2R, ... Inverse: the
// mirror, times conj(w^(k*j)) first. Vectors run along j.
template <std::ptrdiff_t R, bool kForward>
void RadixStep(FftSplit x, std::ptrdiff_t part, const double* roots) {
  for (std::ptrdiff_t j = 0; j < part; j += kLanes) {
    Cx<Vec> v[R];
    for (std::ptrdiff_t r = 0; r < R; ++r) {
      v[r] = Pinned(Cx<Vec>{Load<Vec>(x.re + r * part + j),
                            Load<Vec>(x.im + r * part + j)});
    }
    if constexpr (kForward) {
      SmallTransform<R, Vec, 1>(v);
    }
    for (std::ptrdiff_t f = 1; f < R; ++f) {
      const double* at = roots + RadixRootAt(R, f, j);
      const Cx<Vec> w =
          Pinned(Cx<Vec>{Load<Vec>(at), Load<Vec>(at + kFftTableGroup)});
      v[f] = kForward ? v[f] * w : TimesConjugate(v[f], w);
    }
    if constexpr (!kForward) {
      SmallTransform<R, Vec, -1>(v);
    }
    for (std::ptrdiff_t r = 0; r < R; ++r) {
      Store(x.re + r * part + j, v[r].re);
      Store(x.im + r * part + j, v[r].im);
    }
  }
}

// The radix step of the given radix (the plan's), the first of a mixed
// size, over its M points of x.
template <bool kForward>
void RadixStepOf(std::int32_t radix, FftSize size, FftSplit x,
                 const FftFixedTables& tables) {
  const std::ptrdiff_t part = FftSizePoints(MixedPartSize(size));
  const double* roots =
      tables.mixedSteps[MixedOddIndex(size.odd)][size.logPart];
  if (radix == 3) {
    RadixStep<3, kForward>(x, part, roots);
  } else {
    RadixStep<5, kForward>(x, part, roots);
  }
}

const double* MixedWeights(FftSize size, const FftFixedTables& tables) {
  return tables.mixedWeights[MixedOddIndex(size.odd)][size.logPart];
}

// The forward transform of a size's points in x as the plan schedules it,
// depth first: radix step `level` of the plan over the size, then each part
// the same way from the next level on, down to the power-of-two parts.
void ForwardSteps(const FftTransformPlan& plan, std::int32_t level,
                  FftSize size, FftSplit x, const FftFixedTables& tables) {
  if (level == plan.radixCount) {
    ForwardTransform(x, plan, tables);
    return;
  }
  if (level >= kFftMaxRadixSteps) __builtin_unreachable();  // a plan's bound
  RadixStepOf<true>(plan.radix[level], size, x, tables);
  const FftSize part = MixedPartSize(size);
  const std::ptrdiff_t partPoints = FftSizePoints(part);
  for (std::ptrdiff_t r = 0; r * partPoints < FftSizePoints(size); ++r) {
    ForwardSteps(plan, level + 1, part, Offset(x, r * partPoints), tables);
  }
}

// As ForwardSteps on x, then the product with other's spectrum and the way
// back into product, part by part: each part's transforms, product and
// inverse steps run while the part is at hand, and the inverse radix step
// joins the parts after them.
void ProductSteps(const FftTransformPlan& plan, std::int32_t level,
                  FftSize size, FftSplit x, FftSplit other, FftSplit product,
                  const FftFixedTables& tables) {
  if (level == plan.radixCount) {
    ProductTransform(x, other, product, plan, tables);
    return;
  }
  if (level >= kFftMaxRadixSteps) __builtin_unreachable();  // a plan's bound
  RadixStepOf<true>(plan.radix[level], size, x, tables);
  const FftSize part = MixedPartSize(size);
  const std::ptrdiff_t partPoints = FftSizePoints(part);
  for (std::ptrdiff_t r = 0; r * partPoints < FftSizePoints(size); ++r) {
    const std::ptrdiff_t at = r * partPoints;
    ProductSteps(plan, level + 1, part, Offset(x, at), Offset(other, at),
                 Offset(product, at), tables);
  }
  RadixStepOf<false>(plan.radix[level], size, product, tables);
}

}  // namespace FFT_KERNELS_NAMESPACE
