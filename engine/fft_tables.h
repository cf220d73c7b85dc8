// The layout of the kernels' fixed tables in their one block, and the
// building and filling of it (fft_tables.cpp): the runs of roots and weights
// of every size, where each starts, and which are filled when. Only the plan
// cache (fft_plan_cache.h) fills runs after start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/kernels/fft_kernels.h"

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

// The bit that marks a mixed size's runs as filled (FftPlanCache).
constexpr std::uint64_t FftMixedRunBit(FftSize size) {
  return std::uint64_t{1} << (MixedOddIndex(size.odd) *
                                  (kFftMixedMaxLogPart + 1) +
                              size.logPart);
}
static_assert(kFftMixedOddCount * (kFftMixedMaxLogPart + 1) <= 64);

// Fills the runs of one mixed size served (its weights and its first radix
// step's roots) in block from cosine and sine of their own angles. A run of
// the program uses two of the mixed sizes, and fills only theirs and their
// parts'.
void FillFftMixedRuns(double* block, FftSize size);
