// The vector kernels of the engine and the fixed tables they read. One set of
// kernels is compiled per instruction set (fft_kernels_impl.h, included by
// one translation unit each); the engine picks one set at start, and with it
// the carry walk that set's processors run best.
//
// Every transform is the right-angle form of a real negacyclic convolution:
// N = 2M real values a[0..N) are held as the M complex points
// (a[j] + i*a[j+M]) * phi^j with phi = e^(i*pi/N). Since phi^M = i, a cyclic
// convolution of those weighted points is the convolution modulo x^M - i,
// which carries the real product modulo x^N + 1 whole: position k of the
// negacyclic product is the real part of the unweighted point k (k < M) or
// the imaginary part of point k - M. The pointwise step is therefore a plain
// complex product, with no pass that untangles packed halves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/kernels/fft_sizes.h"
#include "engine/kernels/fft_types.h"

// A complex signal held split: real parts in one run, imaginary in another.
struct FftSplit {
  double* re;
  double* im;
};

// The fixed tables, built once at start (fft_tables.cpp). Each run is laid
// out in groups of kFftTableGroup entries, the parts a kernel reads together
// side by side, so that a step reads its roots as one stream instead of six
// (streams a power of two apart compete for the same cache sets):
// - for each radix-4 step of span L (a power of two, 8..65536), the roots
//   w^(f*j) for j < L/4, w = e^(2*pi*i/L): per group of j, the real parts of
//   f = 1, then its imaginary parts, then f = 2 and f = 3 alike;
// - for each size of M points (1..65536), the weights phi^j, j < M, with
//   phi = e^(i*pi/(2M)): per group of j, the real parts, then the imaginary.
// A group not filled by a short run is padded.
inline constexpr std::ptrdiff_t kFftTableGroup = 8;
// A mixed size's own runs, filled from sine and cosine of their own angles:
// for each such size of M points, the weights phi^j (j < M, phi =
// e^(i*pi/(2M)), laid out as the power-of-two sizes' weights) and the roots
// of its first radix step, w^(f*j), f = 1..R-1, j < M/R, w = e^(2*pi*i/M):
// per group of j, the real parts of f = 1, then its imaginary parts, then
// f = 2 and on. A part's later steps read the runs of the part's own size,
// which is served too.
struct FftFixedTables {
  const double* steps[kFftMaxLogPoints + 1];    // by log2 of the span
  const double* weights[kFftMaxLogPoints + 1];  // by log2 of the points
  // By odd factor's index and log2 of the part, null where no size is
  // served.
  const double* mixedSteps[kFftMixedOddCount][kFftMixedMaxLogPart + 1];
  const double* mixedWeights[kFftMixedOddCount][kFftMixedMaxLogPart + 1];
};

// Where root f (1..3) of entry j starts in a step's run, and weight j in a
// size's run; the imaginary part lies kFftTableGroup doubles further on.
inline constexpr std::ptrdiff_t StepRootAt(std::ptrdiff_t f, std::ptrdiff_t j) {
  return (j / kFftTableGroup) * (6 * kFftTableGroup) +
         (f - 1) * (2 * kFftTableGroup) + j % kFftTableGroup;
}
inline constexpr std::ptrdiff_t WeightAt(std::ptrdiff_t j) {
  return (j / kFftTableGroup) * (2 * kFftTableGroup) + j % kFftTableGroup;
}
// Where root f (1..radix-1) of entry j starts in a radix step's run.
inline constexpr std::ptrdiff_t RadixRootAt(std::ptrdiff_t radix,
                                            std::ptrdiff_t f,
                                            std::ptrdiff_t j) {
  return (j / kFftTableGroup) * (2 * (radix - 1) * kFftTableGroup) +
         (f - 1) * (2 * kFftTableGroup) + j % kFftTableGroup;
}

// What a kernel set can run, which the schedule builder shapes its plans
// by: the lanes of its vectors, the widest tile it has (tiles of lanes,
// 2*lanes, and up to maxTileSpan points per lane), and whether it has steps
// that go two to a pass inside a cached block.
struct FftKernelShape {
  std::int32_t lanes;
  std::int32_t maxTileSpan;
  bool blockPairs;
};

struct FftTransformPlan;  // transform_plan.h

// One instruction set's kernels. A size is M = FftSizePoints(plan.size)
// complex points, a power of two or a mixed size with runs, and the kernels
// run plan's schedule, which must have been built for this set's shape.
// The forward transform leaves its points in an order of its own, which only
// the pointwise product (elementwise) and the inverse of the same set see.
struct FftKernels {
  // Weights the len digits (0 <= len <= 2M, zeros beyond) into M points and
  // transforms them forward into x.
  void (*forward)(const FftDigit* digits, std::int32_t len,
                  const FftTransformPlan& plan, const FftFixedTables& tables,
                  FftSplit x);
  // The convolution's last step: weights and transforms the len digits like
  // forward into scratch, multiplies them by spectrum's points (left there
  // by forward, and only read), transforms the product back in product,
  // unweights and scales it, and writes values[k] = (position k rounded to
  // the nearest integer) + add[k] for k < count (add[k] taken as 0 from
  // addCount on); count <= 2M. product may be scratch itself, so that a
  // product touches two signals instead of three. For a square the digits
  // go to product itself and are squared, and neither scratch nor spectrum
  // is used. Block by block, the second transform, the product and most of
  // the way back run while the block is in the first-level cache. Returns
  // the largest distance of an unrounded value from its integer; values may
  // lie in spectrum, which is dead by then, but not in scratch or product.
  double (*convolve)(const FftDigit* digits, std::int32_t len,
                     const FftTransformPlan& plan, const FftFixedTables& tables,
                     FftSplit scratch, FftSplit spectrum, FftSplit product,
                     bool square, std::int32_t count, std::int32_t* values,
                     const std::int32_t* add, std::int32_t addCount);
  FftKernelShape shape;
};

// The carry walk: writes out[0..count) by the carry walk over values: from
// position count-1 down to 0, a carry that truncates toward zero, the last
// carry dropped. Several stretches run side by side as the lanes of vectors,
// each from a carry guessed from the few positions the walk passes just
// before it; a stretch whose guess proves wrong is walked again from the
// true carry, so the digits are those of the single walk.
using FftCarryWalk = void (*)(const std::int32_t* values, std::int32_t count,
                              FftDigit* out);

// Every kernel set's kernels and every carry walk of the list, each defined
// by a unit of its own built with its own flags (a build for another target
// lacks the x86-64 ones, which nothing there names), and each unit's
// self-test of its vector vocabulary: the name of the first primitive that
// does not hold, or null.
#define FFT_CARRY_WALK(name, lanes, target, flags)                     \
  void CarryWalk##name(const std::int32_t* values, std::int32_t count, \
                       FftDigit* out);                                 \
  const char* CarryWalkVocabularyFault##name();
#define FFT_KERNEL_SET(name, lanes, walk, target, use, flags) \
  extern const FftKernels kFftKernels##name;                  \
  const char* FftVocabularyFault##name();
#include "engine/kernels/kernel_set_list.h"
#undef FFT_CARRY_WALK
#undef FFT_KERNEL_SET
