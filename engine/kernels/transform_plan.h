// A transform's schedule as data: the steps the kernels of one set run for
// one size, in the order they run them. The engine builds one per size and
// kernel set (fft_transform_plan.cpp, the one place that applies the rules
// that shape a schedule) and its plan cache keeps them; the kernels walk
// them (radix4_steps.h, mixed_radix.h).
#pragma once

#include <cstdint>

#include "engine/kernels/fft_kernels.h"

// Steps a schedule holds at most of each kind: a signal of 2^16 points
// takes at most three radix-4 steps over the whole signal and five within a
// cached block, and a mixed size at most two radix steps before its
// power-of-two parts.
inline constexpr std::int32_t kFftMaxWholeSteps = 4;
inline constexpr std::int32_t kFftMaxBlockSteps = 6;
inline constexpr std::int32_t kFftMaxRadixSteps = 2;

// One radix-4 step inside a cached block: of span 2^logSpan, or with `pair`
// two in one pass, of spans 2^logSpan and 2^logSpan / 4. Spans are kept as
// their logs so that a plan takes little room.
struct FftBlockStep {
  std::uint8_t logSpan = 0;
  bool pair = false;
};

// The schedule of a transform of size.odd * 2^size.logPart complex points.
// The forward transform runs, in this order: the radix steps, each over the
// whole of its signal and then again within each part it leaves (radix[0]
// first); on each power-of-two part of `points` points either the whole
// transform on single doubles (scalar) or
// - the single steps over the whole part, of spans 2^wholeLog[k] for
//   k < wholeCount, largest first;
// - then block by block (blocks of `block` points, each in the first-level
//   cache while it runs) the block's steps forward[0..forwardCount), and
//   the tiles of tileSpan points per lane.
// The way back (a product's inverse transform) runs the block's steps
// inverse[0..inverseCount) after the tiles, then the whole part's steps
// from the smallest span up, then the radix steps innermost first. The
// inverse pairs its block's steps from the smallest span up, so its pairs
// need not mirror the forward ones; a pair does what its two single steps
// do, bit for bit.
struct FftTransformPlan {
  FftSize size = {0, 0};
  std::int32_t points = 0;
  std::int32_t block = 0;
  std::int32_t tileSpan = 0;
  std::uint8_t radixCount = 0;
  std::uint8_t radix[kFftMaxRadixSteps] = {};
  bool scalar = false;
  std::uint8_t wholeCount = 0;
  std::uint8_t wholeLog[kFftMaxWholeSteps] = {};
  std::uint8_t forwardCount = 0;
  FftBlockStep forward[kFftMaxBlockSteps] = {};
  std::uint8_t inverseCount = 0;
  FftBlockStep inverse[kFftMaxBlockSteps] = {};
};
