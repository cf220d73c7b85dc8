// The fixed tables of the kernels (see fft_kernels.h), laid out in one block
// and filled once from the twiddle table at start.
#pragma once

#include <cstddef>

#include "fft/engine/fft_engine.h"
#include "fft/engine/fft_kernels.h"

// Doubles the block holds: for each span L = 8..65536 the six runs of L/4,
// and for each size M = 1..65536 the M weights as two runs.
inline constexpr std::size_t kFftFixedTableDoubles =
    3 * (std::size_t{2} << kFftMaxLogPoints) / 2 - 12 +
    2 * ((std::size_t{2} << kFftMaxLogPoints) - 1);

// Fills block (kFftFixedTableDoubles doubles) from twiddles (the engine's
// table of e^(i*k*pi/65536), k < 65536) and points tables into it. Every
// value is a table entry, its negation, or for the largest size's odd
// weights one entry times the half step e^(i*pi/131072).
void BuildFftFixedTables(double* block, const FftComplex* twiddles,
                         FftFixedTables* tables);
