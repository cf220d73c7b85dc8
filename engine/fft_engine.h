// The FFT convolution engine: exact products and squares of signed decimal
// digit strings through a double-precision fast Fourier transform. The engine
// owns its transform buffers and tables, built once at start-up, and the
// kernel set it runs; others see them only through the read-only views below.
//
// Contract of MulUseFFT / SquareUseFFT:
// - Digit strings hold one signed digit per byte, index 0 the most
//   significant; every byte enters at its face value (callers pass -10..10).
// - Size limit: n, the smallest power of two that is at least lenA + lenB
//   (2*len for a square) and at least 2, may not exceed FftMaxSize() (0
//   before InitFftTables succeeded, then 131072); otherwise the call writes
//   the error record "Error:FFT Size is too big in MulUseFFT" (squares too),
//   returns false and touches nothing else. A negative length is an empty
//   string.
// - Output: position k is the exact convolution value at k, sum of a[i]*b[j]
//   over i + j = k (computed by transforms of at most n points, or directly
//   for a short operand; see fft_convolution_planner.h); then a carry walk from
//   position count-1 down to 0 with a carry that truncates toward zero,
//   leaving digits -9..9. The carry left after position 0 is dropped (the
//   product's top digit), so a full output is lenA + lenB - 1 digits.
// - Cut: count = min(lenA + lenB - 1, maxOut). Only the leading count
//   positions are produced and the walk starts at the last kept one with a
//   carry of 0, so what the cut-off positions would carry is ignored. Nothing
//   is written when count <= 0 (the call still returns true); positions from
//   count on keep their bytes.
// - out may be the same array as either input: both operands are consumed
//   before the first output digit is written.
// - Exactness: every rounded value equals the exact integer convolution; the
//   transform keeps its error far below 0.5 up to the largest size.
// - Not re-entrant: all calls share the engine's buffers, whose contents
//   between calls are scratch.
#pragma once

#include <cstdint>
#include <span>

#include "engine/kernels/fft_types.h"

// Requests the engine's five buffers from the platform's local allocator
// (both spectra, the twiddle table, the work buffer, the kernels' tables; all
// five before any is checked; each 63 bytes longer than it needs, so that it
// can start on a 64-byte boundary), fills the twiddle table and the kernels'
// tables, and picks the widest kernel set the processor has. False when any
// request failed: every buffer that was obtained is freed, FftMaxSize() is 0,
// and no record is written.
[[nodiscard]] bool InitFftTables();

// Frees each buffer that is present, in the order twiddle table, spectra,
// work buffer, kernels' tables, and sets FftMaxSize() back to 0, so the
// engine refuses every transform again. Safe to call more than once.
void ReleaseFftTables();

// Read-only views of the engine's state, for its tests and benchmarks.
// The twiddle table: entry i is (cos, sin) of i times pi/65536,
// kFftTwiddleCount entries; empty until InitFftTables succeeded.
[[nodiscard]] std::span<const FftComplex> FftTwiddleTable() noexcept;
// Largest transform accepted: 0 until the tables are built, then 131072.
[[nodiscard]] std::int32_t FftMaxSize() noexcept;
// The largest distance from its integer of any value the transforms of the
// last product or square rounded (0 after one done directly).
[[nodiscard]] double FftLastRoundingMargin() noexcept;

// The kernel sets: the baseline, built for every target, and on x86-64 two
// built for wider vector units. All give the same digits. The widest set's
// source is also built for every target with its default instructions
// (kLanes8), which InitFftTables never picks: it lets the tests run the
// eight-lane code on any processor. One name per entry of
// kernels/kernel_set_list.h, which says what each holds: kAvx512 (eight
// lanes, AVX-512F and FMA), kAvx2Fma (four lanes, AVX2 and FMA), kPortable
// (two lanes, the target's default instructions) and kLanes8.
enum class FftKernelSet : std::int8_t {
#define FFT_CARRY_WALK(name, lanes, target, flags)
#define FFT_KERNEL_SET(name, lanes, walk, target, use, flags) k##name,
#include "engine/kernels/kernel_set_list.h"
#undef FFT_CARRY_WALK
#undef FFT_KERNEL_SET
};

// Whether this build has the set and the processor can run it.
[[nodiscard]] bool FftKernelSetSupported(FftKernelSet set) noexcept;
// Makes the engine use `set` from now on if it is supported (otherwise
// changes nothing) and returns the set in use afterwards. InitFftTables
// picks the widest supported one.
[[nodiscard]] FftKernelSet FftUseKernelSet(FftKernelSet set) noexcept;
[[nodiscard]] FftKernelSet FftKernelSetInUse() noexcept;

// The product of digitsA (lenA digits) and digitsB (lenB digits) into out,
// at most maxOut digits. True when done, false when the transform is too
// big.
[[nodiscard]] bool MulUseFFT(const FftDigit* digitsA, std::int32_t lenA,
                             const FftDigit* digitsB, std::int32_t lenB,
                             FftDigit* out, std::int32_t maxOut);

// The square of digits (len digits) into out, at most maxOut digits; the
// same digits and result as MulUseFFT with the string as both operands.
[[nodiscard]] bool SquareUseFFT(const FftDigit* digits, std::int32_t len,
                                FftDigit* out, std::int32_t maxOut);
