// A transform's schedule written as one line of text, for the tests that
// pin the schedules and for whoever reads one; the programs never link it.
#include <cstdint>
#include <string>

#include "engine/fft_transform_plan.h"

namespace {

void Append(std::string* text, const std::string& step) {
  if (!text->empty()) *text += " | ";
  *text += step;
}

// logSpan names the larger span of a pair in both directions, so the smaller is a quarter of it:
// 11 gives "pair 2048>512" on the way in and "pair 512<2048" on the way back.
std::string BlockStepText(FftBlockStep step, bool back) {
  const std::int32_t span = std::int32_t{1} << step.logSpan;
  if (!step.pair) return "step " + std::to_string(span);
  const std::string large = std::to_string(span);
  const std::string small = std::to_string(span / 4);
  return "pair " + (back ? small + "<" + large : large + ">" + small);
}

}  // namespace

std::string DescribeTransformPlan(const FftTransformPlan& plan) {
  std::string text;
  for (std::int32_t r = 0; r < plan.radixCount; ++r) {
    // to_string takes the one-byte radix as an integer, so 5 prints as a digit and not as a
    // character code.
    Append(&text, "radix " + std::to_string(plan.radix[r]));
  }
  if (plan.scalar) {
    Append(&text, "scalar " + std::to_string(plan.points));
    // BuildTransformPlan returns early for a scalar plan, before it sets a block, steps or tiles,
    // so there is nothing more to write.
    return text;
  }
  for (std::int32_t k = 0; k < plan.wholeCount; ++k) {
    Append(&text,
           "whole " + std::to_string(std::int32_t{1} << plan.wholeLog[k]));
  }
  Append(&text, "block " + std::to_string(plan.block));
  for (std::int32_t k = 0; k < plan.forwardCount; ++k) {
    Append(&text, BlockStepText(plan.forward[k], false));
  }
  Append(&text, "tiles " + std::to_string(plan.tileSpan));
  // Only the block's steps follow; radix and whole steps are named once, on the way in.
  Append(&text, "back");
  for (std::int32_t k = 0; k < plan.inverseCount; ++k) {
    Append(&text, BlockStepText(plan.inverse[k], true));
  }
  return text;
}
