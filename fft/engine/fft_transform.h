// The complex fast Fourier transform behind the engine: in place, radix 4
// (with one radix-2 step for odd powers of two), twiddles from the
// process-wide table. The forward transform leaves its result in bit-reversed
// order and the inverse takes it back from there, so a convolution never pays
// for a reordering pass.
#pragma once

#include <cstdint>

#include "fft/engine/fft_engine.h"

// A complex signal held split, real parts in one run and imaginary parts in
// another, so that the butterflies work on plain arrays of doubles.
struct SplitSignal {
  double* re;
  double* im;
};

// Radix-4 steps that use twiddles: at most 7 for 65536 points.
inline constexpr std::int32_t kMaxTwiddledSteps = 8;

// Everything a transform of one size needs, copied from the table once per
// multiplication:
// - for each radix-4 step with twiddles (largest span first), its factors
//   w^j, w^2j, w^3j of that span, as six runs of span/4 doubles (w re, w im,
//   w^2 re, w^2 im, w^3 re, w^3 im);
// - the quarter circle of roots w^j = e^(2*pi*i*j/points), j < points/4,
//   which is the first step's w run (points >= 8). Every root of the size is
//   one of them turned by a multiple of a quarter turn, which only swaps
//   parts and flips signs.
struct FftPlan {
  std::int32_t points = 0;  // complex points, a power of two, 1..65536
  const double* quarterRe = nullptr;
  const double* quarterIm = nullptr;
  std::int32_t quarterShift = 0;  // log2(points/4)
  std::int32_t twiddledSteps = 0;
  const double* stepTwiddles[kMaxTwiddledSteps] = {};
};

// Builds the plan for `points` (a power of two, 1..kFftMaxPoints/2) in
// scratch, which must hold 2 * points doubles and stay untouched while the
// plan is in use. Needs FftTwiddles.
FftPlan PrepareFftPlan(std::int32_t points, double* scratch);

// e^(2*pi*i*e/points) for 0 <= e < points, from the plan's quarter circle
// (points >= 8).
FftComplex PlanRoot(const FftPlan& plan, std::int32_t e);

enum class FftDirection : std::int8_t {
  // X[k] = sum x[j] e^(+2*pi*i*jk/M); natural order in, bit-reversed out.
  kForward = 1,
  // x[j] = sum X[k] e^(-2*pi*i*jk/M); bit-reversed in, natural out.
  kInverse = -1,
};

// Transforms the plan's number of points of x in place, without scaling: an
// inverse after a forward gives the input times the number of points.
void FftTransform(SplitSignal x, const FftPlan& plan, FftDirection direction);
