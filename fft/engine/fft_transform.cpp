// The complex transform: forward by radix-4 decimation in frequency, inverse
// by the mirrored decimation in time, both in place over split signals.
//
// A forward step of span L combines the quarters x0..x3 (offsets j, j+L/4,
// j+L/2, j+3L/4 of each block of L points, j < L/4) into
//   z0 = (x0+x2) + (x1+x3)            z1 = ((x0+x2) - (x1+x3)) w^2j
//   z2 = ((x0-x2) + i(x1-x3)) w^j     z3 = ((x0-x2) - i(x1-x3)) w^3j
// with w = e^(2*pi*i/L): two radix-2 frequency-decimation stages at once,
// which is why the output ends in bit-reversed order. The inverse step undoes
// exactly that with conjugate twiddles (times 4), so running the steps in the
// opposite order takes bit-reversed input back to natural order.
#include "fft/engine/fft_transform.h"

#include <algorithm>

#include "fft/engine/fft_lanes.h"

namespace {

// Spans below this have only the twiddle-free tail step left (4 or 2).
constexpr std::int32_t kSmallestTwiddledSpan = 8;

// Steps whose span fits in this many points run block by block, so that a
// block (16 KiB of doubles) stays in the first-level cache across them
// instead of every step streaming the whole signal.
constexpr std::int32_t kCacheBlockPoints = 1024;

// The four quarters of one block of a signal: quarter k starts at re[k] /
// im[k].
struct Quarters {
  double* re[4];
  double* im[4];

  Quarters(SplitSignal x, std::int32_t block, std::int32_t quarter) {
    for (std::int32_t k = 0; k < 4; ++k) {
      re[k] = x.re + block + k * quarter;
      im[k] = x.im + block + k * quarter;
    }
  }
  ComplexLanes Get(std::int32_t k, std::int32_t j) const {
    return {LoadLanes(re[k] + j), LoadLanes(im[k] + j)};
  }
  void Put(std::int32_t k, std::int32_t j, ComplexLanes v) {
    StoreLanes(re[k] + j, v.re);
    StoreLanes(im[k] + j, v.im);
  }
};

constexpr std::int32_t kTwiddleRunsPerStep = 6;

// The six runs of one step (see FftPlan): re[f-1] and im[f-1] hold the real
// and imaginary parts of w^(f*j), j < quarter.
template <typename Pointer>
struct StepRunsOf {
  Pointer re[3];
  Pointer im[3];

  StepRunsOf(Pointer base, std::int32_t quarter) {
    for (std::int32_t f = 0; f < 3; ++f) {
      re[f] = base + 2 * f * quarter;
      im[f] = base + (2 * f + 1) * quarter;
    }
  }
  // w^(f*j) and w^(f*(j+1)) as lanes.
  ComplexLanes Root(std::int32_t f, std::int32_t j) const {
    return {LoadLanes(re[f - 1] + j), LoadLanes(im[f - 1] + j)};
  }
};
using StepRuns = StepRunsOf<double*>;
using StepTwiddles = StepRunsOf<const double*>;

// One forward radix-4 step of the given span over every block. A twiddled
// span is at least 8, so its quarter is even and the lanes never run over.
void ForwardStep(SplitSignal x, std::int32_t points, std::int32_t span,
                 const double* twiddles) {
  const std::int32_t quarter = span / 4;
  const StepTwiddles w(twiddles, quarter);
  for (std::int32_t block = 0; block < points; block += span) {
    Quarters q(x, block, quarter);
    for (std::int32_t j = 0; j < quarter; j += kLaneCount) {
      const ComplexLanes x0 = q.Get(0, j), x1 = q.Get(1, j);
      const ComplexLanes x2 = q.Get(2, j), x3 = q.Get(3, j);
      const ComplexLanes a0 = x0 + x2, a1 = x0 - x2;
      const ComplexLanes b0 = x1 + x3, b1 = TimesI(x1 - x3);
      q.Put(0, j, a0 + b0);
      q.Put(1, j, (a0 - b0) * w.Root(2, j));
      q.Put(2, j, (a1 + b1) * w.Root(1, j));
      q.Put(3, j, (a1 - b1) * w.Root(3, j));
    }
  }
}

void InverseStep(SplitSignal x, std::int32_t points, std::int32_t span,
                 const double* twiddles) {
  const std::int32_t quarter = span / 4;
  const StepTwiddles w(twiddles, quarter);
  for (std::int32_t block = 0; block < points; block += span) {
    Quarters q(x, block, quarter);
    for (std::int32_t j = 0; j < quarter; j += kLaneCount) {
      const ComplexLanes z0 = q.Get(0, j);
      const ComplexLanes u1 = TimesConjugate(q.Get(1, j), w.Root(2, j));
      const ComplexLanes u2 = TimesConjugate(q.Get(2, j), w.Root(1, j));
      const ComplexLanes u3 = TimesConjugate(q.Get(3, j), w.Root(3, j));
      const ComplexLanes a0 = z0 + u1, b0 = z0 - u1;
      const ComplexLanes a1 = u2 + u3, b1 = TimesMinusI(u2 - u3);
      q.Put(0, j, a0 + a1);
      q.Put(1, j, b0 + b1);
      q.Put(2, j, a0 - a1);
      q.Put(3, j, b0 - b1);
    }
  }
}

// The last forward step (first inverse step) of span 4: all twiddles are 1.
void ForwardSpan4(SplitSignal x, std::int32_t points) {
  for (std::int32_t k = 0; k < points; k += 4) {
    const Complex x0 = At(x, k), x1 = At(x, k + 1);
    const Complex x2 = At(x, k + 2), x3 = At(x, k + 3);
    const Complex a0 = x0 + x2, a1 = x0 - x2;
    const Complex b0 = x1 + x3, b1 = TimesI(x1 - x3);
    Set(x, k, a0 + b0);
    Set(x, k + 1, a0 - b0);
    Set(x, k + 2, a1 + b1);
    Set(x, k + 3, a1 - b1);
  }
}

void InverseSpan4(SplitSignal x, std::int32_t points) {
  for (std::int32_t k = 0; k < points; k += 4) {
    const Complex z0 = At(x, k), z1 = At(x, k + 1);
    const Complex z2 = At(x, k + 2), z3 = At(x, k + 3);
    const Complex a0 = z0 + z1, b0 = z0 - z1;
    const Complex a1 = z2 + z3, b1 = TimesMinusI(z2 - z3);
    Set(x, k, a0 + a1);
    Set(x, k + 1, b0 + b1);
    Set(x, k + 2, a0 - a1);
    Set(x, k + 3, b0 - b1);
  }
}

// The radix-2 step of span 2 that odd powers of two end with; it is its own
// inverse up to the factor 2.
void Span2(SplitSignal x, std::int32_t points) {
  for (std::int32_t k = 0; k < points; k += 2) {
    const double re = x.re[k], im = x.im[k];
    x.re[k] = re + x.re[k + 1];
    x.im[k] = im + x.im[k + 1];
    x.re[k + 1] = re - x.re[k + 1];
    x.im[k + 1] = im - x.im[k + 1];
  }
}

// Span of the twiddled step number `step` (0 = the first forward step).
std::int32_t StepSpan(std::int32_t points, std::int32_t step) {
  return points >> (2 * step);
}

// The steps from firstStep on, and the tail, over one block of blockPoints
// points (a whole number of the first of these spans).
void ForwardLocalSteps(SplitSignal x, std::int32_t blockPoints,
                       const FftPlan& plan, std::int32_t firstStep) {
  for (std::int32_t step = firstStep; step < plan.twiddledSteps; ++step) {
    ForwardStep(x, blockPoints, StepSpan(plan.points, step),
                plan.stepTwiddles[step]);
  }
  const std::int32_t tailSpan = StepSpan(plan.points, plan.twiddledSteps);
  if (tailSpan == 4) ForwardSpan4(x, blockPoints);
  if (tailSpan == 2) Span2(x, blockPoints);
}

void InverseLocalSteps(SplitSignal x, std::int32_t blockPoints,
                       const FftPlan& plan, std::int32_t firstStep) {
  const std::int32_t tailSpan = StepSpan(plan.points, plan.twiddledSteps);
  if (tailSpan == 4) InverseSpan4(x, blockPoints);
  if (tailSpan == 2) Span2(x, blockPoints);
  for (std::int32_t step = plan.twiddledSteps - 1; step >= firstStep; --step) {
    InverseStep(x, blockPoints, StepSpan(plan.points, step),
                plan.stepTwiddles[step]);
  }
}

SplitSignal Offset(SplitSignal x, std::int32_t base) {
  return {x.re + base, x.im + base};
}

}  // namespace

FftComplex PlanRoot(const FftPlan& plan, std::int32_t e) {
  const std::int32_t quarterTurns = e >> plan.quarterShift;
  const std::int32_t j = e & ((1 << plan.quarterShift) - 1);
  const double re = plan.quarterRe[j], im = plan.quarterIm[j];
  switch (quarterTurns) {
    case 0:
      return {re, im};
    case 1:
      return {-im, re};
    case 2:
      return {-re, -im};
    default:
      return {im, -re};
  }
}

FftPlan PrepareFftPlan(std::int32_t points, double* scratch) {
  FftPlan plan;
  plan.points = points;
  if (points < kSmallestTwiddledSpan) return plan;  // no twiddles needed

  // The first step's w run is the quarter circle itself, straight from the
  // table: the roots of `points` points are every (kFftMaxPoints/points)-th
  // entry. Its w^2 and w^3 runs are quarter-circle roots turned.
  const std::int32_t quarter = points / 4;
  const std::int32_t stride = kFftMaxPoints / points;
  double* first = scratch;
  StepRuns runs(first, quarter);
  for (std::int32_t j = 0; j < quarter; ++j) {
    runs.re[0][j] = FftTwiddles[j * stride].re;
    runs.im[0][j] = FftTwiddles[j * stride].im;
  }
  plan.quarterRe = runs.re[0];
  plan.quarterIm = runs.im[0];
  while ((1 << plan.quarterShift) < quarter) ++plan.quarterShift;
  for (std::int32_t factor = 2; factor <= 3; ++factor) {
    for (std::int32_t j = 0; j < quarter; ++j) {
      const FftComplex w = PlanRoot(plan, factor * j);
      runs.re[factor - 1][j] = w.re;
      runs.im[factor - 1][j] = w.im;
    }
  }
  plan.stepTwiddles[plan.twiddledSteps++] = first;
  scratch += kTwiddleRunsPerStep * quarter;

  // A step of span L needs w_L^(f*j) = w^(f*j*points/L): the first step's
  // runs taken every (points/L)-th entry.
  for (std::int32_t span = points / 4; span >= kSmallestTwiddledSpan;
       span /= 4) {
    const std::int32_t spanQuarter = span / 4;
    const std::int32_t every = points / span;
    for (std::int32_t run = 0; run < kTwiddleRunsPerStep; ++run) {
      const double* from = first + run * quarter;
      double* to = scratch + run * spanQuarter;
      for (std::int32_t j = 0; j < spanQuarter; ++j) to[j] = from[j * every];
    }
    plan.stepTwiddles[plan.twiddledSteps++] = scratch;
    scratch += kTwiddleRunsPerStep * spanQuarter;
  }
  return plan;
}

void FftTransform(SplitSignal x, const FftPlan& plan, FftDirection direction) {
  const std::int32_t points = plan.points;
  // Steps with spans up to a cache block run block by block.
  std::int32_t firstLocal = 0;
  while (firstLocal < plan.twiddledSteps &&
         StepSpan(points, firstLocal) > kCacheBlockPoints) {
    ++firstLocal;
  }
  const std::int32_t block = std::min(points, kCacheBlockPoints);
  if (direction == FftDirection::kForward) {
    for (std::int32_t step = 0; step < firstLocal; ++step) {
      ForwardStep(x, points, StepSpan(points, step), plan.stepTwiddles[step]);
    }
    for (std::int32_t base = 0; base < points; base += block) {
      ForwardLocalSteps(Offset(x, base), block, plan, firstLocal);
    }
    return;
  }
  for (std::int32_t base = 0; base < points; base += block) {
    InverseLocalSteps(Offset(x, base), block, plan, firstLocal);
  }
  for (std::int32_t step = firstLocal - 1; step >= 0; --step) {
    InverseStep(x, points, StepSpan(points, step), plan.stepTwiddles[step]);
  }
}
