// The values the engine and its kernels both speak of: a digit, a complex
// point and the largest transform. Both engine/fft_engine.h and the kernels
// stand on this header, so neither has to include the other.
#pragma once

#include <cstdint>

// One digit of an operand or a product: a signed byte, taken at its face
// value. The engine sees plain arrays of them and nothing of the numbers they
// come from; the multiplication that hands it a number's digits checks that
// the two byte types are one.
using FftDigit = std::int8_t;

// One complex value: two doubles, real part first.
struct FftComplex {
  double re;
  double im;
};

// Transform points the tables serve, and the twiddle entries that cover the
// half circle for them.
inline constexpr std::int32_t kFftMaxPoints = 131072;
inline constexpr std::int32_t kFftTwiddleCount = kFftMaxPoints / 2;
