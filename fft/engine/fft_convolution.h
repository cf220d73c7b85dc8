// The steps of a convolution by transform: digits into a forward spectrum,
// the pointwise product of two spectra, and the inverse transform back to
// rounded, carried digits.
//
// A real sequence of 2M values (the zero-padded digits of a transform of
// n = 2M points) travels packed as M complex values, even positions in the
// real parts and odd positions in the imaginary parts, so every transform
// runs on half the points. The packed spectra stay in the bit-reversed order
// the forward transform leaves.
#pragma once

#include <cstdint>

#include "fft/engine/fft_engine.h"
#include "fft/engine/fft_transform.h"

// The packed signal of a transform of 2*points values held split in the
// first 2*points doubles of buffer (a spectrum buffer), real parts first.
SplitSignal SpectrumSignal(FftComplex* buffer, std::int32_t points);

// Packs the len digits (0 <= len <= 2*plan.points), zero-pads them to
// 2*plan.points values and transforms them forward into dest.
void LoadFftInput(const Digit* digits, std::int32_t len, const FftPlan& plan,
                  SplitSignal dest);

// Turns the packed spectra of two sequences into the packed spectrum of
// their cyclic convolution (scaled by kProductSpectrumScale), in place in a.
// b may be a itself, which gives the square.
void PointwiseMultiply(SplitSignal a, SplitSignal b, const FftPlan& plan);

// What PointwiseMultiply's spectrum carries beyond the true one.
inline constexpr double kProductSpectrumScale = 4.0;

// Transforms the product spectrum back in place, rounds each convolution
// value with floor(x + 0.5) and writes out[0..count) by the carry walk from
// position count-1 down to 0 (see fft_engine.h). count <= 2*plan.points - 1;
// nothing is written when count <= 0.
void FftToDigits(SplitSignal product, const FftPlan& plan, Digit* out,
                 std::int32_t count);

// The unrounded convolution value at position (0 <= position < n) that the
// last MulUseFFT/SquareUseFFT with a transform of n points left behind;
// valid until the next call. It lets the rounding margin be measured.
double ConvolutionValueAt(std::int32_t n, std::int32_t position);
