// Building the kernels' twiddle runs and weights from the twiddle table.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/fft_engine_internal.h"

namespace {

// The table holds e^(2*pi*i*k/kFftMaxPoints) for k < kFftMaxPoints/2.
FftComplex RootOfUnity(const FftComplex* twiddles, std::int64_t k) {
  // Entries for the second half turn are not stored; they are the first half's negated. With
  // 131072 points and 65536 entries, k = 73728 gives minus entry 8192.
  k %= kFftMaxPoints;
  if (k < kFftTwiddleCount) return twiddles[k];
  const FftComplex w = twiddles[k - kFftTwiddleCount];
  return {-w.re, -w.im};  // half a turn further
}

// e^(i*pi*num/den), from the angle reduced to below two turns.
FftComplex RootAtAngle(std::int64_t num, std::int64_t den) {
  // The reduction is done on integers, so a large numerator costs no precision: 7/3 becomes
  // exactly 1/3 before pi comes in.
  const double angle = std::numbers::pi * static_cast<double>(num % (2 * den)) /
                       static_cast<double>(den);
  return {std::cos(angle), std::sin(angle)};
}

// The weights and the first radix step's roots of odd * 2^logPart points.
void FillMixedRuns(std::int32_t odd, std::int32_t logPart, double* weights,
                   double* roots) {
  const std::int64_t points = std::int64_t{odd} << logPart;
  const std::int32_t radix = MixedFirstRadix(odd);
  for (std::int64_t j = 0; j < points; ++j) {
    const FftComplex w = RootAtAngle(j, 2 * points);  // phi^j
    weights[WeightAt(j)] = w.re;
    // Real and imaginary parts lie in alternate groups of kFftTableGroup doubles, which lets a
    // kernel load a vector of each from one address and a fixed distance.
    weights[WeightAt(j) + kFftTableGroup] = w.im;
  }
  // Starts at 1 because the roots for f = 0 are all 1; the run has room for radix - 1 factors
  // only.
  for (std::int32_t f = 1; f < radix; ++f) {
    for (std::int64_t j = 0; j < points / radix; ++j) {
      // RootAtAngle counts in half turns, hence the 2: f = 2, j = 3 at 40 points is 12/40 of pi,
      // or 6/40 of a turn.
      const FftComplex w =
          RootAtAngle(2 * std::int64_t{f} * j, points);  // w^(f*j)
      roots[RadixRootAt(radix, f, j)] = w.re;
      roots[RadixRootAt(radix, f, j) + kFftTableGroup] = w.im;
    }
  }
}

}  // namespace

void BuildFftFixedTables(double* block, FftFixedTables* tables) {
  // Spans below 8 have no run, so entries 0 to 2 of steps are not written here.
  for (std::int32_t log = 3; log <= kFftMaxLogPoints; ++log) {
    tables->steps[log] = block + FftStepRunOffset(log);
  }
  for (std::int32_t log = 0; log <= kFftMaxLogPoints; ++log) {
    tables->weights[log] = block + FftWeightRunOffset(log);
  }
  for (const std::int32_t odd : kFftMixedOdds) {
    const std::int32_t index = MixedOddIndex(odd);
    for (std::int32_t log = 0; log <= kFftMixedMaxLogPart; ++log) {
      // Sizes not served keep null, so no pointer is left unset for a listed odd factor.
      tables->mixedWeights[index][log] = nullptr;
      tables->mixedSteps[index][log] = nullptr;
      if (!FftMixedSizeServed(odd, log)) continue;
      double* weights = block + FftMixedRunOffset({odd, log});
      tables->mixedWeights[index][log] = weights;
      tables->mixedSteps[index][log] =
          weights + FftMixedWeightRunDoubles(odd, log);
    }
  }
}

void FillFftPowerRuns(double* block, const FftComplex* twiddles,
                      std::int32_t fromLog, std::int32_t toLog) {
  // Both ends are included, and logs below 3 are skipped because they have no step run.
  for (std::int32_t log = std::max(fromLog, 3); log <= toLog; ++log) {
    const std::int64_t quarter = (std::int64_t{1} << log) / 4;
    // Table entries per step of the exponent: at log 4 it is 8192, so f = 3, j = 3 asks for entry
    // 73728, in the negated half.
    const std::int64_t stride = kFftMaxPoints >> log;
    double* run = block + FftStepRunOffset(log);
    for (std::int32_t f = 1; f <= 3; ++f) {
      for (std::int64_t j = 0; j < quarter; ++j) {
        const FftComplex w = RootOfUnity(twiddles, f * j * stride);
        run[StepRootAt(f, j)] = w.re;
        run[StepRootAt(f, j) + kFftTableGroup] = w.im;
      }
    }
  }
  // phi^j = e^(2*pi*i*j/(4M)): entry j*kFftMaxPoints/(4M) of the table,
  // which falls between two entries for odd j at the largest size.
  const double halfStep = std::numbers::pi / kFftMaxPoints;
  const FftComplex half = {std::cos(halfStep), std::sin(halfStep)};
  for (std::int32_t log = std::max(fromLog, 0); log <= toLog; ++log) {
    const std::int64_t points = std::int64_t{1} << log;
    double* run = block + FftWeightRunOffset(log);
    for (std::int64_t j = 0; j < points; ++j) {
      // Twice the table index, so that its low bit tells whether the weight falls between entries.
      // At 65536 points it equals j: j = 5 takes entry 2 and then one half step.
      const std::int64_t twice = 2 * j * kFftMaxPoints / (4 * points);
      FftComplex w = RootOfUnity(twiddles, twice / 2);
      if (twice % 2 != 0) {
        // Both parts are computed from the old w before it is assigned.
        w = {w.re * half.re - w.im * half.im, w.re * half.im + w.im * half.re};
      }
      run[WeightAt(j)] = w.re;
      run[WeightAt(j) + kFftTableGroup] = w.im;
    }
  }
}

// The size must be one served: for any other, FftMixedRunOffset gives the end of the block, and
// the fill would write past it.
void FillFftMixedRuns(double* block, FftSize size) {
  double* weights = block + FftMixedRunOffset(size);
  FillMixedRuns(size.odd, size.logPart, weights,
                weights + FftMixedWeightRunDoubles(size.odd, size.logPart));
}
