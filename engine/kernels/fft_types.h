// The values the engine and its kernels both speak of: a complex point and
// the largest transform. Both engine/fft_engine.h and the kernels stand on
// this header, so neither has to include the other.
#pragma once

#include <cstdint>

// One complex value: two doubles, real part first.
struct FftComplex {
  double re;
  double im;
};

// Transform points the tables serve, and the twiddle entries that cover the
// half circle for them.
inline constexpr std::int32_t kFftMaxPoints = 131072;
inline constexpr std::int32_t kFftTwiddleCount = kFftMaxPoints / 2;
