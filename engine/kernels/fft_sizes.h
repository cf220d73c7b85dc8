// The transform sizes the engine serves: the powers of two up to the largest
// transform, and the mixed sizes of odd * 2^m points whose runs the tables
// hold. The size planner picks among them, the tables and plans are made for
// them, and the kernels run them.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/kernels/fft_types.h"

// log2 of the complex points of the largest transform, which holds
// kFftMaxPoints real values in half as many points.
static_assert(std::has_single_bit(static_cast<std::uint32_t>(kFftMaxPoints)));
inline constexpr std::int32_t kFftMaxLogPoints =
    std::bit_width(static_cast<std::uint32_t>(kFftMaxPoints)) - 2;
static_assert((std::int32_t{2} << kFftMaxLogPoints) == kFftMaxPoints);

// Sizes of odd * 2^m points, odd = 3^b * 5^c > 1, open with radix steps:
// one radix-R step (R = 5 when odd has a factor 5, else 3) over the whole
// signal splits it into R parts of the size odd/R * 2^m, each of which goes
// on the same way, down to parts of 2^m points that take the power-of-two
// steps.
inline constexpr std::int32_t kFftMixedOdds[] = {3, 5, 9};
inline constexpr std::int32_t kFftMixedOddCount = 3;
// Parts of 512 to 2048 points: below, the parts are too short for the
// widest set's vectors to pay (the power-of-two sizes cost less there).
// Sizes up to 10240 points, which covers the run's largest product (10000
// points); larger ones would cost memory for their runs that no product of
// the run repays. Within those bounds every size of the form is served but
// 15 * 2^9, which measured no faster than the 2^13 points it would replace
// and whose runs would take the program's memory past 12 MiB.
inline constexpr std::int32_t kFftMixedMinLogPart = 9;
inline constexpr std::int32_t kFftMixedMaxLogPart = 11;
inline constexpr std::int64_t kFftMixedMaxPoints = 10240;
// Index of an odd factor in kFftMixedOdds, -1 for any other.
inline constexpr std::int32_t MixedOddIndex(std::int32_t odd) {
  for (std::int32_t i = 0; i < kFftMixedOddCount; ++i) {
    if (kFftMixedOdds[i] == odd) return i;
  }
  return -1;
}
// The radix of the first step of a mixed size with this odd factor.
inline constexpr std::int32_t MixedFirstRadix(std::int32_t odd) {
  return odd % 5 == 0 ? 5 : 3;
}
// Whether sizes of odd * 2^logPart points have runs.
inline constexpr bool FftMixedSizeServed(std::int32_t odd,
                                         std::int32_t logPart) {
  return MixedOddIndex(odd) >= 0 && logPart >= kFftMixedMinLogPart &&
         logPart <= kFftMixedMaxLogPart &&
         (std::int64_t{odd} << logPart) <= kFftMixedMaxPoints;
}

// A transform size of odd * 2^logPart complex points: odd 1 for the
// power-of-two sizes, 3^b * 5^c for the mixed ones.
struct FftSize {
  std::int32_t odd;
  std::int32_t logPart;
};
inline constexpr std::int64_t FftSizePoints(FftSize size) {
  return std::int64_t{size.odd} << size.logPart;
}
// The size of each part the first radix step of a mixed size leaves.
inline constexpr FftSize MixedPartSize(FftSize size) {
  return {size.odd / MixedFirstRadix(size.odd), size.logPart};
}
