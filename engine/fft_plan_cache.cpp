// The plan cache: plans built once per size and kernel set, and the filling
// of the fixed tables' runs the first transform at a size needs.
#include "engine/fft_plan_cache.h"

#include <algorithm>
#include <cassert>

#include "engine/fft_tables.h"
#include "engine/fft_transform_plan.h"

namespace {

// The slot is the second index into plans_ and built_, so a size without runs, for which
// FftPlanSizeSlot gives -1, is a caller's error.
std::int32_t SizeSlot(FftSize size) {
  const std::int32_t slot = FftPlanSizeSlot(size);
  assert(slot >= 0);
  return slot;
}

std::int32_t SetSlot(FftKernelSet set) {
  return static_cast<std::int32_t>(set);
}

}  // namespace

void FftPlanCache::Start(double* block, const FftComplex* twiddles) {
  Reset();
  block_ = block;
  twiddles_ = twiddles;
  // Must follow the two assignments, since it writes through block_ and reads twiddles_; Reset
  // left the mark at -1, so filling begins at log 0.
  FillPowerRuns(kFftEagerLogPoints);
}

void FftPlanCache::Reset() {
  block_ = nullptr;
  twiddles_ = nullptr;
  filledLogPoints_ = -1;
  filledMixed_ = 0;
  // The old plans stay in memory, but with their flags cleared Find gives null and Prepare builds
  // over them.
  for (auto& row : built_) std::fill(std::begin(row), std::end(row), false);
}

const FftTransformPlan& FftPlanCache::Prepare(FftKernelSet set,
                                              FftKernelShape shape,
                                              FftSize size) {
  // Runs are marked per size and not per set, so a second set at the same size builds its own plan
  // but refills nothing.
  FillPowerRuns(size.logPart);
  FillMixedRuns(size);
  const std::int32_t s = SetSlot(set), slot = SizeSlot(size);
  if (!built_[s][slot]) {
    plans_[s][slot] = BuildTransformPlan(size, shape);
    built_[s][slot] = true;
  }
  return plans_[s][slot];
}

const FftTransformPlan* FftPlanCache::Find(FftKernelSet set,
                                           FftSize size) const {
  const std::int32_t s = SetSlot(set), slot = SizeSlot(size);
  return built_[s][slot] ? &plans_[s][slot] : nullptr;
}

void FftPlanCache::FillPowerRuns(std::int32_t logPoints) {
  logPoints = std::min(logPoints, kFftMaxLogPoints);
  if (logPoints <= filledLogPoints_) return;
  // Only the missing sizes: with 11 filled and 13 asked for, logs 12 and 13.
  FillFftPowerRuns(block_, twiddles_, filledLogPoints_ + 1, logPoints);
  filledLogPoints_ = logPoints;
}

void FftPlanCache::FillMixedRuns(FftSize size) {
  for (; size.odd > 1; size = MixedPartSize(size)) {
    const std::uint64_t bit = FftMixedRunBit(size);
    // A filled size does not end the descent: continue still steps on to the part size, which has
    // its own bit.
    if ((filledMixed_ & bit) != 0) continue;
    FillFftMixedRuns(block_, size);
    filledMixed_ |= bit;
  }
}
