// The vector kernels of the engine and the fixed tables they read. One set of
// kernels is compiled per instruction set (fft_kernels_impl.h, included by
// one translation unit each); the engine picks one set at start.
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

#include <cstdint>

#include "storage/digit.h"

// A complex signal held split: real parts in one run, imaginary in another.
struct FftSplit {
  double* re;
  double* im;
};

// Complex points of the largest transform: 2^16 (131072 real values).
inline constexpr std::int32_t kFftMaxLogPoints = 16;

// The fixed tables, built once at start (fft_tables.cpp):
// - for each radix-4 step of span L (a power of two, 8..65536), the runs
//   w^(f*j) for f = 1, 2, 3 and j < L/4, w = e^(2*pi*i/L), real and imaginary
//   parts apart;
// - for each size of M points (1..65536), the weights phi^j, j < M, with
//   phi = e^(i*pi/(2M)).
struct FftStepTwiddles {
  const double* re[3];
  const double* im[3];
};
struct FftFixedTables {
  FftStepTwiddles steps[kFftMaxLogPoints + 1];   // by log2 of the span
  const double* weightRe[kFftMaxLogPoints + 1];  // by log2 of the points
  const double* weightIm[kFftMaxLogPoints + 1];
};

// One instruction set's kernels. Sizes are M = 2^logPoints complex points.
// The forward transform leaves its points in an order of its own, which only
// the pointwise product (elementwise) and the inverse of the same set see.
struct FftKernels {
  // Weights the len digits (0 <= len <= 2M, zeros beyond) into M points and
  // transforms them forward into x.
  void (*forward)(const Digit* digits, std::int32_t len, std::int32_t logPoints,
                  const FftFixedTables& tables, FftSplit x);
  // a[k] *= b[k] for k < points; b may be a.
  void (*multiply)(FftSplit a, FftSplit b, std::int32_t points);
  // Transforms x back in place, unweights and scales it, and writes
  // values[k] = (position k rounded to the nearest integer) + add[k] for
  // k < count (add[k] taken as 0 from addCount on); count <= 2M. Returns the
  // largest distance of an unrounded value from its integer.
  double (*inverse)(FftSplit x, std::int32_t logPoints,
                    const FftFixedTables& tables, std::int32_t count,
                    std::int32_t* values, const std::int32_t* add,
                    std::int32_t addCount);
};

// The baseline set, built for every target with its default flags.
extern const FftKernels kFftKernelsPortable;
#if DF_FFT_X86_KERNELS
// Built with AVX2 and FMA enabled, and with AVX-512F enabled; used only when
// the processor has them.
extern const FftKernels kFftKernelsAvx2;
extern const FftKernels kFftKernelsAvx512;
#endif
