// Exact convolution of digit strings, and the carry walk that turns its
// values into digits.
//
// The values at positions k < count (c[k] = sum of a[i]*b[j] over i + j = k)
// come one of three ways, whichever costs least:
// - direct: the sums themselves, for a short operand;
// - whole: one negacyclic transform of N >= lenA + lenB - 1 real values, so
//   nothing wraps;
// - wrapped: a transform of N >= max(count, lenA, lenB) real values, smaller
//   when count cuts the product. Position k of it is c[k] - c[k+N]. A term
//   c[m] with m >= N needs i >= N - lenB + 1 and j >= N - lenA + 1, so all of
//   them lie in the product of the operands' last L = lenA + lenB - 1 - N
//   digits: c[N+k] is position k + L - 1 of that tail product, which a
//   second, smaller whole transform gives exactly. The two integer values
//   are added before the carry walk.
// Every transform value is rounded to the nearest integer; the rounding is
// exact while each lies within 0.5 of its integer (see LastRoundingMargin).
#pragma once

#include <cstdint>

#include "engine/kernels/fft_kernels.h"
#include "storage/digit.h"

enum class ConvolutionWay : std::int8_t { kDirect, kWhole, kWrapped };

// The cheapest way for operands of lenA and lenB digits (each >= 0, their
// sum at most the largest transform) cut at count >= 1 positions.
ConvolutionWay ChooseConvolutionWay(std::int32_t lenA, std::int32_t lenB,
                                    std::int32_t count);

// values[k] = c[k] for k < count (1 <= count <= lenA + lenB - 1), computed
// the given way with the kernels in use. b == a with lenB == lenA may be
// passed as a square, which saves a transform. Uses the engine's buffers as
// scratch; values must not lie in them unless it is FftValueScratch().
void ConvolveDigits(ConvolutionWay way, const Digit* a, std::int32_t lenA,
                    const Digit* b, std::int32_t lenB, bool square,
                    std::int32_t count, std::int32_t* values);

// Room for the values of any product in the engine's buffers, free while a
// convolution writes its values there.
std::int32_t* FftValueScratch();

// Writes out[0..count) by the carry walk over values: from position
// count-1 down to 0, a carry that truncates toward zero, the last carry
// dropped. Several stretches run side by side as the lanes of vectors, each
// from a carry guessed from the few positions the walk passes just before
// it; a stretch whose guess proves wrong is walked again from the true
// carry, so the digits are those of the single walk. Runs the walk built for
// the kernel set in use.
void CarryWalk(const std::int32_t* values, std::int32_t count, Digit* out);

// The walk built for each instruction set (carry_walk_lanes.h).
void CarryWalkPortable(const std::int32_t* values, std::int32_t count,
                       Digit* out);
#if DF_FFT_X86_KERNELS
void CarryWalkAvx2(const std::int32_t* values, std::int32_t count, Digit* out);
#endif

// The largest distance from its integer of any value the transforms of the
// last convolution rounded (0 after a direct one).
double LastRoundingMargin();

// The kernels the engine uses now (see FftUseKernelSet).
const FftKernels& ActiveKernels();
const FftFixedTables& ActiveTables();
