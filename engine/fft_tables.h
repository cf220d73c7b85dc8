// The fixed tables of the kernels (see fft_kernels.h), laid out in one block
// and filled once from the twiddle table at start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/fft_engine.h"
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

// Doubles the block holds: the runs of every span 8..65536 and of every size
// 1..65536.
constexpr std::size_t FftFixedTableDoubles() {
  std::size_t doubles = 0;
  for (std::int32_t log = 3; log <= kFftMaxLogPoints; ++log) {
    doubles += FftStepRunDoubles(log);
  }
  for (std::int32_t log = 0; log <= kFftMaxLogPoints; ++log) {
    doubles += FftWeightRunDoubles(log);
  }
  return doubles;
}
inline constexpr std::size_t kFftFixedTableDoubles = FftFixedTableDoubles();

// Fills block (kFftFixedTableDoubles doubles) from twiddles (the engine's
// table of e^(i*k*pi/65536), k < 65536) and points tables into it. Every
// value is a table entry, its negation, or for the largest size's odd
// weights one entry times the half step e^(i*pi/131072).
void BuildFftFixedTables(double* block, const FftComplex* twiddles,
                         FftFixedTables* tables);
