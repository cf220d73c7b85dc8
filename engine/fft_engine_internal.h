// What the engine's own units share, and nothing outside the engine includes
// but its tests and benchmarks: the engine's state record, the ways to the
// exact convolution values, and the building of the kernels' fixed tables.
//
// The values at positions k < count (c[k] = sum of a[i]*b[j] over i + j = k)
// come one of four ways, whichever costs least:
// - direct: the sums themselves, for a short operand;
// - whole: one negacyclic transform of N >= lenA + lenB - 1 real values, N a
//   power of two, so nothing wraps;
// - mixed: the same at the cheapest size served of N = 2 * 3^b * 5^c * 2^m
//   real values that holds the product;
// - wrapped: a transform of N >= max(count, lenA, lenB) real values, smaller
//   than the full length when count cuts the product. Position k of it is
//   c[k] - c[k+N]. A term c[m] with m >= N needs i >= N - lenB + 1 and
//   j >= N - lenA + 1, so all of them lie in the product of the operands'
//   last L = lenA + lenB - 1 - N digits: c[N+k] is position k + L - 1 of
//   that tail product, which a second, smaller whole transform gives
//   exactly. The two integer values are added before the carry walk. Either
//   transform may be of either kind of size: the pair that costs least.
// Every transform value is rounded to the nearest integer; the rounding is
// exact while each lies within 0.5 of its integer (see ConvolveDigits).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/fft_engine.h"
#include "engine/kernels/fft_kernels.h"
#include "storage/digit.h"

// ---- The kernel sets -------------------------------------------------------

// Whether the processor has what a set's units were built for: the x86-64
// sets need FMA and AVX2, the widest one AVX-512F besides (its eight-lane
// carry walk is built for AVX2).
#if DF_FFT_X86_KERNELS
inline bool ProcessorRunsAvx2Fma() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
inline bool ProcessorRunsAvx512() {
  return ProcessorRunsAvx2Fma() && __builtin_cpu_supports("avx512f");
}
#endif
inline bool ProcessorRunsPortable() { return true; }

// Every kernel set this build has, widest first: InitFftTables picks the
// first one the processor runs among those marked to run the program,
// FftKernelSetSupported looks a set up here, and the engine's tests run once
// per entry.
struct FftKernelSetEntry {
  const char* name;
  const FftKernels* kernels;
  bool (*processorRuns)();
  FftKernelSet set;
  bool runsTheProgram;  // false: for the tests only
};
inline constexpr FftKernelSetEntry kFftKernelSetTable[] = {
#if DF_FFT_X86_KERNELS
    {"Avx512", &kFftKernelsAvx512, ProcessorRunsAvx512, FftKernelSet::kAvx512,
     true},
    {"Avx2Fma", &kFftKernelsAvx2, ProcessorRunsAvx2Fma, FftKernelSet::kAvx2Fma,
     true},
#endif
    {"Portable", &kFftKernelsPortable, ProcessorRunsPortable,
     FftKernelSet::kPortable, true},
    {"Lanes8", &kFftKernelsLanes8, ProcessorRunsPortable, FftKernelSet::kLanes8,
     false},
};

// ---- The engine's state -------------------------------------------------

// Every buffer and table starts on a boundary of this many bytes, a cache
// line, so that no vector load straddles two lines.
inline constexpr std::size_t kFftBufferAlignment = 64;

// The forward spectra of products' first operands, kept for the next
// product with the same digits at the same size: two for the whole product
// (or the wrapped way's cut transform), in the upper halves of spectrumA and
// spectrumB, and one for the wrapped way's tail product, in the upper half
// of work. Two whole ones serve a division's divisor, which its steps
// multiply again and again, beside the numerator, which the divisions of a
// square root multiply once each: a product that finds neither operand kept
// keeps its first one in place of the one used longer ago. No transform
// reaches those halves but the tail product's at the largest size, which
// ends what work keeps. The digits a spectrum was made from are kept beside
// it and compared in full before it is used, so a spectrum is reused only
// for exactly the same operand. Transforms of up to kFftKeptMaxLogPoints
// points are kept, and in spectrumB, beside the kept square, of half that.
inline constexpr std::int32_t kFftKeptMaxLogPoints = kFftMaxLogPoints - 1;
inline constexpr std::int32_t kFftKeptWholeCount = 2;
struct FftKeptSpectrum {
  std::int32_t points = 0;              // complex points; 0: nothing kept
  std::int32_t len = 0;                 // digits it was made from
  const FftKernels* kernels = nullptr;  // the set whose order it has
};

// The operand and result digits of the last square, kept in the upper half
// of spectrumB, for a square of the same digits cut at the same count with
// the same kernels: that one is copied instead of computed. A run squares a
// number that has stopped changing several times in a row (about one square
// in thirty). The operand's digits are compared in full before the result
// is used.
struct FftKeptSquare {
  std::int32_t len = 0;    // the operand's digits; 0: nothing kept
  std::int32_t count = 0;  // the result's digits
  const FftKernels* kernels = nullptr;
  double margin = 0.0;  // the square's rounding margin
};

// Everything the engine keeps between calls; fft_engine.cpp holds the one
// record and hands it to the other units. The buffers come from the
// platform's local allocator, aligned to kFftBufferAlignment, and are null
// until InitFftTables succeeded.
struct FftEngineState {
  FftComplex* spectrumA = nullptr;  // kFftMaxPoints values (2 MiB): scratch
                                    // below, a kept spectrum above
  FftComplex* spectrumB = nullptr;  // kFftMaxPoints values (2 MiB): scratch
                                    // below, the kept square and a kept
                                    // spectrum above
  FftComplex* twiddles = nullptr;   // kFftTwiddleCount values (1 MiB): entry
                                    // i is (cos, sin) of i times pi/65536
  FftComplex* work = nullptr;       // kFftMaxPoints values (2 MiB): scratch
  // The kernels' twiddle runs and weights for every size (about 4.3 MiB,
  // kFftFixedTableDoubles), filled from twiddles; tables points into it.
  double* planTables = nullptr;
  FftFixedTables tables = {};
  // Largest transform accepted: 0 until the tables are built.
  std::int32_t maxSize = 0;
  // The kernel set in use: its transforms and its carry walk.
  FftKernelSet kernelSet = FftKernelSet::kPortable;
  const FftKernels* kernels = &kFftKernelsPortable;
  // The rounding margin of the last product or square.
  double lastMargin = 0.0;
  // What the upper halves of spectrumA, spectrumB and work hold (the kept
  // square, below, the engine keeps itself). ConvolveDigits keeps
  // them up to date even for callers that see the engine read-only.
  mutable FftKeptSpectrum keptWhole[kFftKeptWholeCount] = {};
  mutable std::int32_t keptWholeNewest = 0;  // the one used last
  mutable FftKeptSpectrum keptTail = {};
  FftKeptSquare keptSquare = {};
  // The power-of-two runs of planTables are filled up to 2^filledLogPoints
  // points (-1: none), and the mixed sizes' runs whose bits are set (bit
  // FftMixedRunBit); ConvolveDigits fills more as transforms need them.
  mutable std::int32_t filledLogPoints = -1;
  mutable std::uint64_t filledMixed = 0;
};

// The engine's state as it is now, read-only, for the engine's tests and
// benchmarks, which drive its inner steps.
const FftEngineState& FftEngineView() noexcept;

// ---- The convolution (fft_convolution.cpp) --------------------------------

// kMixed is the whole way at the cheapest mixed size that holds the full
// product, for products that fit one.
enum class ConvolutionWay : std::int8_t { kDirect, kWhole, kWrapped, kMixed };

// The cheapest way for operands of lenA and lenB digits (each >= 0, their
// sum at most the largest transform) cut at count >= 1 positions.
ConvolutionWay ChooseConvolutionWay(std::int32_t lenA, std::int32_t lenB,
                                    std::int32_t count);

// values[k] = c[k] for k < count (1 <= count <= lenA + lenB - 1), computed
// the given way with the engine's kernels in use. b == a with lenB == lenA
// may be passed as a square, which saves a transform. Uses the engine's
// buffers as scratch; values must not lie in them unless it is
// FftValueScratch(engine). A product (or tail product) whose operand has
// the digits of a kept spectrum at its size uses that spectrum instead of
// transforming the operand; one that transforms its first operand keeps
// that spectrum instead. Returns the largest distance from its integer of
// any value the transforms rounded (0 for the direct way).
double ConvolveDigits(const FftEngineState& engine, ConvolutionWay way,
                      const Digit* a, std::int32_t lenA, const Digit* b,
                      std::int32_t lenB, bool square, std::int32_t count,
                      std::int32_t* values);

// Room for the values of any product in the engine's buffers, free while a
// convolution writes its values there.
std::int32_t* FftValueScratch(const FftEngineState& engine);

// Where the kept square's operand digits lie (its result's follow at
// kFftKeptSquareResultAt), a part of the engine's buffers that no
// convolution reaches.
Digit* FftKeptSquareDigits(const FftEngineState& engine);
inline constexpr std::int32_t kFftKeptSquareResultAt = kFftMaxPoints / 2;
// The bytes the kept square takes there: its result has fewer digits than
// the largest transform's real values.
inline constexpr std::int64_t kFftKeptSquareBytes =
    std::int64_t{kFftKeptSquareResultAt} + kFftMaxPoints;

// ---- The kernels' fixed tables (fft_tables.cpp) ---------------------------

// Doubles of one step's run of roots (span 2^log) and of one size's run of
// weights (2^log points), whole groups each.
constexpr std::size_t FftStepRunDoubles(std::int32_t log) {
  const std::size_t quarter = (std::size_t{1} << log) / 4;
  return (quarter + kFftTableGroup - 1) / kFftTableGroup * 6 * kFftTableGroup;
}
constexpr std::size_t FftWeightRunDoubles(std::int32_t log) {
  const std::size_t points = std::size_t{1} << log;
  return (points + kFftTableGroup - 1) / kFftTableGroup * 2 * kFftTableGroup;
}

// Doubles of a mixed size's weights (odd * 2^logPart points) and of its
// first radix step's roots, whole groups each.
constexpr std::size_t FftMixedWeightRunDoubles(std::int32_t odd,
                                               std::int32_t logPart) {
  const std::size_t points = std::size_t{1} << logPart;
  return static_cast<std::size_t>(odd) * points / kFftTableGroup * 2 *
         kFftTableGroup;
}
constexpr std::size_t FftMixedStepRunDoubles(std::int32_t odd,
                                             std::int32_t logPart) {
  const std::int32_t radix = MixedFirstRadix(odd);
  const std::size_t part = static_cast<std::size_t>(odd / radix) << logPart;
  return part / kFftTableGroup * 2 * static_cast<std::size_t>(radix - 1) *
         kFftTableGroup;
}
static_assert((1 << kFftMixedMinLogPart) % kFftTableGroup == 0);

// Where the block's runs start, in doubles: the runs of every span
// 8..65536 first, then those of every size 1..65536, then those of every
// mixed size served.
constexpr std::size_t FftStepRunOffset(std::int32_t log) {
  std::size_t offset = 0;
  for (std::int32_t l = 3; l < log; ++l) offset += FftStepRunDoubles(l);
  return offset;
}
constexpr std::size_t FftWeightRunOffset(std::int32_t log) {
  std::size_t offset = FftStepRunOffset(kFftMaxLogPoints + 1);
  for (std::int32_t l = 0; l < log; ++l) offset += FftWeightRunDoubles(l);
  return offset;
}
constexpr std::size_t FftMixedRunsOffset() {
  return FftWeightRunOffset(kFftMaxLogPoints + 1);
}

// Where the weights of a mixed size served start, the roots of its first
// radix step right after them; and with a size not served (odd 0, say),
// where the block's runs end: the doubles it holds.
constexpr std::size_t FftMixedRunOffset(FftSize size) {
  std::size_t offset = FftMixedRunsOffset();
  for (const std::int32_t odd : kFftMixedOdds) {
    for (std::int32_t log = 0; log <= kFftMixedMaxLogPart; ++log) {
      if (!FftMixedSizeServed(odd, log)) continue;
      if (odd == size.odd && log == size.logPart) return offset;
      offset +=
          FftMixedWeightRunDoubles(odd, log) + FftMixedStepRunDoubles(odd, log);
    }
  }
  return offset;
}
constexpr std::size_t FftFixedTableDoubles() {
  return FftMixedRunOffset({0, 0});
}
inline constexpr std::size_t kFftFixedTableDoubles = FftFixedTableDoubles();

// The power-of-two runs filled at start: those the mixed sizes' parts need
// and every size up to theirs. The larger ones (three quarters of the block)
// are filled when a transform first needs them, and a run of the program
// needs few of them: their pages are never touched otherwise.
inline constexpr std::int32_t kFftEagerLogPoints = kFftMixedMaxLogPart;

// Points tables into block (kFftFixedTableDoubles doubles); fills nothing.
void BuildFftFixedTables(double* block, FftFixedTables* tables);

// Fills the power-of-two runs of spans and sizes 2^(fromLog..toLog) in block
// from twiddles (the engine's table of e^(i*k*pi/65536), k < 65536). Every
// value is a table entry, its negation, or for the largest size's odd
// weights one entry times the half step e^(i*pi/131072).
void FillFftPowerRuns(double* block, const FftComplex* twiddles,
                      std::int32_t fromLog, std::int32_t toLog);

// Makes sure the power-of-two runs up to 2^logPoints points are filled.
void EnsureFftPowerRuns(const FftEngineState& engine, std::int32_t logPoints);

// The bit of engine.filledMixed that marks a mixed size's runs as filled.
constexpr std::uint64_t FftMixedRunBit(FftSize size) {
  return std::uint64_t{1} << (MixedOddIndex(size.odd) *
                                  (kFftMixedMaxLogPart + 1) +
                              size.logPart);
}
static_assert(kFftMixedOddCount * (kFftMixedMaxLogPart + 1) <= 64);

// Makes sure the runs of a mixed size are filled, from cosine and sine of
// their own angles: its own and those of the part sizes its later radix
// steps read (a power-of-two size has none of its own). A run of the program
// uses two of the mixed sizes, and fills only theirs.
void EnsureFftMixedRuns(const FftEngineState& engine, FftSize size);
