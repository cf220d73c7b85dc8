// How a split signal lies in one of the engine's buffers: its real run, a
// short gap, then its imaginary run. The convolution lays its scratch
// signals out this way, and FftKeptTransforms the spectra it keeps.
#pragma once

#include <cstdint>

#include "engine/fft_engine.h"
#include "engine/kernels/fft_kernels.h"

// A split's imaginary run starts this many doubles (four cache lines) past
// the end of its real run. Every size of 512 points or more has a real run
// a multiple of 4 KiB long, so without the gap each point's imaginary part
// lies in the same first-level cache set as its real part, and so do all
// the streams of a step over the whole signal: a radix-5 step's ten streams
// then share one set of eight ways and miss on every load. Whole runs 6 %
// faster with the gap on an AVX2 processor (32 KiB, eight-way L1), the same
// arithmetic. The two largest sizes fill their regions exactly and go
// without it.
inline constexpr std::int64_t kFftSplitGap = 32;
inline constexpr std::int64_t kFftSplitGapMaxPoints = kFftMaxPoints / 8;
constexpr std::int64_t FftSplitGap(std::int64_t points) {
  return points <= kFftSplitGapMaxPoints ? kFftSplitGap : 0;
}

// The region of a buffer that holds the split signal of `points` points
// starting `offset` doubles in, and the doubles it takes.
inline FftSplit FftSplitAt(FftComplex* buffer, std::int64_t offset,
                           std::int64_t points) {
  // The buffers are raw storage from the local allocator, used as doubles.
  double* base = reinterpret_cast<double*>(buffer) + offset;
  return {base, base + points + FftSplitGap(points)};
}
constexpr std::int64_t FftSplitDoubles(std::int64_t points) {
  return 2 * points + FftSplitGap(points);
}
