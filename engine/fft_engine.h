// The FFT convolution engine: exact products and squares of signed decimal
// digit strings through a double-precision fast Fourier transform, with the
// process-wide transform buffers built once at start-up.
//
// Contract of MulUseFFT / SquareUseFFT:
// - Digit strings hold one signed digit per byte, index 0 the most
//   significant; every byte enters at its face value (callers pass -10..10).
// - Size limit: n, the smallest power of two that is at least lenA + lenB
//   (2*len for a square) and at least 2, may not exceed FftMaxSize (0 before
//   InitFftTables succeeded, then 131072); otherwise the call writes the
//   error record "Error:FFT Size is too big in MulUseFFT" (squares too),
//   returns 1 and touches nothing else. A negative length is an empty string.
// - Output: position k is the exact convolution value at k, sum of a[i]*b[j]
//   over i + j = k (computed by transforms of at most n points, or directly
//   for a short operand; see fft_convolution.h); then a carry walk from
//   position count-1 down to 0 with a carry that truncates toward zero,
//   leaving digits -9..9. The carry left after position 0 is dropped (the
//   product's top digit), so a full output is lenA + lenB - 1 digits.
// - Cut: count = min(lenA + lenB - 1, maxOut). Only the leading count
//   positions are produced and the walk starts at the last kept one with a
//   carry of 0, so what the cut-off positions would carry is ignored. Nothing
//   is written when count <= 0; positions from count on keep their bytes.
// - out may be the same array as either input: both operands are consumed
//   before the first output digit is written.
// - Exactness: every rounded value equals the exact integer convolution; the
//   transform keeps its error far below 0.5 up to the largest size.
// - Not re-entrant: all calls share the process-wide buffers, whose contents
//   between calls are scratch.
#pragma once

#include <cstdint>

#include "storage/digit.h"

// One complex value: two doubles, real part first.
struct FftComplex {
  double re;
  double im;
};

// The process-wide buffers, from the platform's local allocator; null until
// InitFftTables succeeded, freed by ReleaseFftTables at the end of the run.
extern FftComplex* FftSpectrumA;  // 131072 values (2 MiB): scratch
extern FftComplex* FftSpectrumB;  // 131072 values (2 MiB): scratch
extern FftComplex* FftTwiddles;   // 65536 values (1 MiB): entry i is
                                  // (cos, sin) of i times pi/65536
extern FftComplex* FftWork;       // 131072 values (2 MiB): scratch
// The kernels' twiddle runs and weights for every size (about 3.5 MiB),
// filled from FftTwiddles (fft_tables.h).
extern double* FftPlanTables;
// Largest transform accepted: 0 until the tables are built, then 131072.
extern std::int32_t FftMaxSize;

// Transform points the tables serve, and the twiddle entries that cover the
// half circle for them.
inline constexpr std::int32_t kFftMaxPoints = 131072;
inline constexpr std::int32_t kFftTwiddleCount = kFftMaxPoints / 2;

// Results of InitFftTables.
inline constexpr std::int32_t kFftTablesBuilt = 0;
inline constexpr std::int32_t kFftTablesMissing = 3;

// Requests the five buffers (all five before any is checked), fills the
// twiddle table and the kernels' tables, and picks the widest kernel set the
// processor has: kFftTablesBuilt, or kFftTablesMissing when any request
// failed, with every buffer that was obtained freed, all five null,
// FftMaxSize 0 and no record.
std::int32_t InitFftTables();

// Frees each buffer that is present, in the order FftTwiddles, FftSpectrumA,
// FftSpectrumB, FftWork, FftPlanTables, leaves all null and FftMaxSize 0, so
// the engine refuses every transform again. Safe to call more than once.
void ReleaseFftTables();

// The kernel sets: the baseline, built for every target, and on x86-64 two
// built for wider vector units. All give the same digits.
enum class FftKernelSet : std::int8_t {
  kPortable,  // two-lane vectors with the target's default instructions
  kAvx2Fma,   // four lanes, AVX2 and FMA (x86-64 only)
  kAvx512,    // eight lanes, AVX-512F and FMA (x86-64 only)
};

// Whether this build has the set and the processor can run it.
bool FftKernelSetSupported(FftKernelSet set);
// Makes the engine use `set` from now on if it is supported (otherwise
// changes nothing) and returns the set in use afterwards. InitFftTables
// picks the widest supported one.
FftKernelSet FftUseKernelSet(FftKernelSet set);
FftKernelSet FftKernelSetInUse();

// The product of digitsA (lenA digits) and digitsB (lenB digits) into out,
// at most maxOut digits. 0 on success, 1 when the transform is too big.
std::int32_t MulUseFFT(const Digit* digitsA, std::int32_t lenA,
                       const Digit* digitsB, std::int32_t lenB, Digit* out,
                       std::int32_t maxOut);

// The square of digits (len digits) into out, at most maxOut digits; the
// same digits as MulUseFFT with the string as both operands. 0 or 1.
std::int32_t SquareUseFFT(const Digit* digits, std::int32_t len, Digit* out,
                          std::int32_t maxOut);
