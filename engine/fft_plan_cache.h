// The plan cache: every transform plan the engine has built, one per size
// and kernel set, and the one place that fills the lazily filled runs of the
// kernels' fixed tables. The engine state holds one.
#pragma once

#include <cstdint>
#include <iterator>

#include "engine/fft_engine.h"
#include "engine/kernels/fft_kernels.h"
#include "engine/kernels/transform_plan.h"

// Where a size's plan is kept: the power-of-two sizes 2^0..2^kFftMaxLogPoints
// first, then the mixed sizes served, by odd factor and log2 of the part;
// -1 for a size without runs.
constexpr std::int32_t FftPlanSizeSlot(FftSize size) {
  if (size.odd == 1) return size.logPart;
  std::int32_t slot = kFftMaxLogPoints + 1;
  for (const std::int32_t odd : kFftMixedOdds) {
    for (std::int32_t log = 0; log <= kFftMixedMaxLogPart; ++log) {
      if (!FftMixedSizeServed(odd, log)) continue;
      if (odd == size.odd && log == size.logPart) return slot;
      ++slot;
    }
  }
  return -1;
}
// The slots: one past the last size served (odd 0 is none).
inline constexpr std::int32_t kFftPlanSizeSlots = [] {
  std::int32_t slots = kFftMaxLogPoints + 1;
  for (const std::int32_t odd : kFftMixedOdds) {
    for (std::int32_t log = 0; log <= kFftMixedMaxLogPart; ++log) {
      if (FftMixedSizeServed(odd, log)) ++slots;
    }
  }
  return slots;
}();
// Every kernel set of the list, for counting them: the enum's values run
// from 0 up.
inline constexpr FftKernelSet kFftEveryKernelSet[] = {
#define FFT_CARRY_WALK(name, lanes, target, flags)
#define FFT_KERNEL_SET(name, lanes, walk, target, use, flags) \
  FftKernelSet::k##name,
#include "engine/kernels/kernel_set_list.h"
#undef FFT_CARRY_WALK
#undef FFT_KERNEL_SET
};
inline constexpr std::int32_t kFftKernelSetSlots =
    static_cast<std::int32_t>(std::size(kFftEveryKernelSet));

class FftPlanCache {
 public:
  // Starts over on a new table block (kFftFixedTableDoubles doubles, its
  // runs pointed at by BuildFftFixedTables) filled from twiddles: forgets
  // every plan and mark, and fills the runs filled at start
  // (kFftEagerLogPoints).
  void Start(double* block, const FftComplex* twiddles);
  // Forgets everything; the block is gone.
  void Reset();

  // The plan of `size` for `set` (whose kernels have `shape`), built on
  // first use, with the runs its transforms read filled: those of its own
  // size and of its power-of-two parts, and for a mixed size those of the
  // part sizes its later radix steps read. size must be a power of two up
  // to the largest transform or a mixed size with runs; Start must have
  // been called.
  const FftTransformPlan& Prepare(FftKernelSet set, FftKernelShape shape,
                                  FftSize size);
  // The plan Prepare built for `size` and `set`, or null.
  [[nodiscard]] const FftTransformPlan* Find(FftKernelSet set,
                                             FftSize size) const;

 private:
  void FillPowerRuns(std::int32_t logPoints);
  void FillMixedRuns(FftSize size);

  double* block_ = nullptr;
  const FftComplex* twiddles_ = nullptr;
  // The power-of-two runs are filled up to 2^filledLogPoints_ points (-1:
  // none), and the mixed sizes' runs whose bits are set (FftMixedRunBit).
  std::int32_t filledLogPoints_ = -1;
  std::uint64_t filledMixed_ = 0;
  // Plans by kernel set and size slot; built_ marks those built.
  FftTransformPlan plans_[kFftKernelSetSlots][kFftPlanSizeSlots] = {};
  bool built_[kFftKernelSetSlots][kFftPlanSizeSlots] = {};
};
