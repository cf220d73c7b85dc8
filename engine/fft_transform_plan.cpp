// The one place that shapes a transform's schedule: which radix-4 steps run
// over the whole signal, how large a cached block is, which steps inside it
// go two to a pass, and the tiles that end it.
#include "engine/fft_transform_plan.h"

#include <bit>
#include <cassert>
#include <cstdint>

namespace {

// Steps with spans up to this many points run block by block, so that a
// block (32 KiB of doubles) stays in the first-level cache across them.
constexpr std::int32_t kCacheBlockPoints = 2048;

// Below this many points the whole transform runs on single doubles: the
// tiles need `lanes` blocks of up to 4 * lanes points, and a size this small
// costs little either way.
constexpr std::int32_t VectorMinPoints(FftKernelShape shape) {
  return 8 * shape.lanes * shape.lanes;
}
static_assert(kCacheBlockPoints >= VectorMinPoints({8, 16, true}));

// Whether the steps inside a cached block go two to a pass: where the
// kernels have pairs (FftKernelShape::blockPairs says why the four-lane set
// has none). Over the whole signal steps always go singly: there a pair's
// 32 streams, 4 KiB apart, contend for the same cache sets.
constexpr bool BlockPairs(FftKernelShape shape) { return shape.blockPairs; }

std::uint8_t LogOf(std::int32_t span) {
  return static_cast<std::uint8_t>(
      std::bit_width(static_cast<std::uint32_t>(span)) - 1);
}

// Two steps go to one pass where both work on whole vectors: the smaller
// span's sixteenth of the larger one holds at least one vector.
constexpr bool PairFits(std::int32_t span, FftKernelShape shape) {
  return span / 16 >= shape.lanes;
}

// The block's steps from span `block` down to `low` (spans a factor 4
// apart), paired greedily from the largest span down.
void ForwardBlockSteps(std::int32_t block, std::int32_t low,
                       FftKernelShape shape, FftTransformPlan* plan) {
  std::int32_t span = block;
  while (span >= low) {
    const bool pair =
        BlockPairs(shape) && span / 4 >= low && PairFits(span, shape);
    assert(plan->forwardCount < kFftMaxBlockSteps);
    plan->forward[plan->forwardCount++] = {LogOf(span), pair};
    span /= pair ? 16 : 4;
  }
}

// The way back: from `low` up to `block`, paired greedily from the smallest
// span up; a pair is named by its larger span.
void InverseBlockSteps(std::int32_t block, std::int32_t low,
                       FftKernelShape shape, FftTransformPlan* plan) {
  std::int32_t span = low;
  while (span <= block) {
    const bool pair =
        BlockPairs(shape) && span * 4 <= block && PairFits(span * 4, shape);
    assert(plan->inverseCount < kFftMaxBlockSteps);
    plan->inverse[plan->inverseCount++] = {LogOf(pair ? span * 4 : span), pair};
    span *= pair ? 16 : 4;
  }
}

}  // namespace

FftTransformPlan BuildTransformPlan(FftSize size, FftKernelShape shape) {
  FftTransformPlan plan;
  plan.size = size;
  for (FftSize s = size; s.odd > 1; s = MixedPartSize(s)) {
    assert(plan.radixCount < kFftMaxRadixSteps);
    plan.radix[plan.radixCount++] =
        static_cast<std::uint8_t>(MixedFirstRadix(s.odd));
  }
  plan.points = std::int32_t{1} << size.logPart;
  if (plan.points < VectorMinPoints(shape)) {
    plan.scalar = true;
    return plan;
  }
  plan.block = plan.points;
  while (plan.block > kCacheBlockPoints) plan.block /= 4;
  for (std::int32_t span = plan.points; span >= plan.block * 4; span /= 4) {
    assert(plan.wholeCount < kFftMaxWholeSteps);
    plan.wholeLog[plan.wholeCount++] = LogOf(span);
  }
  // The tiles: a power of 4 below the block, lanes up to the widest tile.
  plan.tileSpan = plan.block;
  while (plan.tileSpan > shape.maxTileSpan) plan.tileSpan /= 4;
  ForwardBlockSteps(plan.block, plan.tileSpan * 4, shape, &plan);
  InverseBlockSteps(plan.block, plan.tileSpan * 4, shape, &plan);
  return plan;
}
