// The convolution: the exact values of a product, computed the way its plan
// names with the engine's kernels, in the engine's buffers.
#pragma once

#include <cstdint>

#include "engine/fft_convolution_planner.h"
#include "engine/fft_engine_state.h"

// values[k] = c[k] for k < count (1 <= count <= lenA + lenB - 1), computed
// as `plan` (made for these lengths and this count) says, with the engine's
// kernels in use. b == a with lenB == lenA may be passed as a square, which
// saves a transform. Uses the engine's buffers as scratch; values must not
// lie in them unless it is FftValueScratch(engine). A product (or tail
// product) whose operand has the digits of a kept spectrum at its size uses
// that spectrum instead of transforming the operand; one that transforms its
// first operand keeps that spectrum instead. Every transform value is
// rounded to the nearest integer, which is exact while each lies within 0.5
// of its integer: returns the largest distance from its integer of any
// value the transforms rounded (0 for the direct way).
double ConvolveDigits(FftEngineState& engine, const ConvolutionPlan& plan,
                      const FftDigit* a, std::int32_t lenA, const FftDigit* b,
                      std::int32_t lenB, bool square, std::int32_t count,
                      std::int32_t* values);

// Room for the values of any product in the engine's buffers (the lower
// quarter of spectrumA), free while a convolution writes its values there.
std::int32_t* FftValueScratch(const FftEngineState& engine);
