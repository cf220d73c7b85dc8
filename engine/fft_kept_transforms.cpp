// Finding, keeping and forgetting what the engine keeps between products;
// the one place that decides which kept spectrum a new one replaces.
#include "engine/fft_kept_transforms.h"

#include <algorithm>

#include "engine/fft_split_layout.h"

namespace {

// Where a place keeps the digits its spectrum was made from, in doubles
// into its buffer, and where it ends: the digits take at most twice the
// largest spectrum's points, in bytes.
constexpr std::int64_t DigitsAt(std::int64_t at, std::int64_t maxPoints) {
  return at + FftSplitDoubles(maxPoints);
}
constexpr std::int64_t PlaceEnd(std::int64_t at, std::int64_t maxPoints) {
  return DigitsAt(at, maxPoints) + 2 * maxPoints / std::int64_t{sizeof(double)};
}

FftDigit* DigitsOf(FftComplex* buffer, std::int64_t at,
                   std::int64_t maxPoints) {
  // The buffers are raw storage from the local allocator, used as bytes.
  return reinterpret_cast<FftDigit*>(reinterpret_cast<double*>(buffer) +
                                     DigitsAt(at, maxPoints));
}

constexpr std::int64_t kBufferDoubles = 2 * std::int64_t{kFftMaxPoints};

}  // namespace

// Each place ends within its buffer. (The kept square's, in bytes, holds an
// operand of up to half the largest size's digits and a result of fewer
// than all of them, and ends before the place beside it by its layout.)
static_assert(PlaceEnd(FftKeptTransforms::kUpperHalfAt, kFftKeptMaxPoints) <=
                  kBufferDoubles,
              "a kept spectrum and its digits fit in the upper half");
static_assert(PlaceEnd(FftKeptTransforms::kBesideSquareAt,
                       kFftKeptMaxPoints / 2) <= kBufferDoubles,
              "a kept spectrum fits beside the kept square");
// A smaller kept spectrum (one with the split's gap) ends before the kept
// digits of the largest one a place holds.
static_assert(FftSplitDoubles(kFftSplitGapMaxPoints) <=
                  FftSplitDoubles(kFftKeptMaxPoints / 2),
              "a smaller kept spectrum ends before the kept digits");
// The whole way's spectrum of the largest size fills a lower half; a
// wrapped tail's two spectra fill work's at the largest kept size.
static_assert(FftSplitDoubles(std::int64_t{1} << kFftMaxLogPoints) <=
                  kFftMaxPoints,
              "the largest spectrum fits in the lower half");
static_assert(2 * FftSplitDoubles(kFftKeptMaxPoints) <= kFftMaxPoints,
              "a kept tail's two spectra fit in the lower half");

void FftKeptTransforms::Attach(FftComplex* spectrumA, FftComplex* spectrumB,
                               FftComplex* work) noexcept {
  Detach();
  whole_[0].buffer = spectrumA;
  whole_[1].buffer = spectrumB;
  tail_[0].buffer = work;
  // The buffers are raw storage from the local allocator, used as bytes.
  square_ = reinterpret_cast<FftDigit*>(reinterpret_cast<double*>(spectrumB) +
                                        kUpperHalfAt);
}

void FftKeptTransforms::Detach() noexcept {
  Forget(FftKeptShelf::kWhole);
  Forget(FftKeptShelf::kTail);
  squareLen_ = 0;
  squareCount_ = 0;
  squareKernels_ = nullptr;
  squareMargin_ = 0.0;
  for (Region& region : whole_) region.buffer = nullptr;
  tail_[0].buffer = nullptr;
  square_ = nullptr;
}

FftKeptTransforms::Shelf FftKeptTransforms::ShelfOf(
    FftKeptShelf shelf) noexcept {
  if (shelf == FftKeptShelf::kWhole) return {whole_, &wholeNewest_};
  return {tail_, &tailNewest_};
}

bool FftKeptTransforms::Holds(const Region& region, const FftKernels* kernels,
                              const FftDigit* digits, std::int32_t len,
                              std::int64_t points) noexcept {
  return region.points == points && region.len == len &&
         region.kernels == kernels &&
         std::equal(digits, digits + len,
                    DigitsOf(region.buffer, region.at, region.maxPoints));
}

std::optional<FftKeptSpectrumHit> FftKeptTransforms::Find(
    FftKeptShelf which, const FftKernels* kernels, FftOperands operands,
    std::int64_t points) noexcept {
  const Shelf shelf = ShelfOf(which);
  // a's digits in any place first, then b's.
  for (const bool traded : {false, true}) {
    if (traded) {
      operands = {operands.b, operands.lenB, operands.a, operands.lenA};
    }
    for (std::size_t r = 0; r < shelf.regions.size(); ++r) {
      const Region& region = shelf.regions[r];
      if (Holds(region, kernels, operands.a, operands.lenA, points)) {
        *shelf.newest = static_cast<std::int32_t>(r);
        return FftKeptSpectrumHit{FftSplitAt(region.buffer, region.at, points),
                                  operands};
      }
    }
  }
  return std::nullopt;
}

std::optional<FftSplit> FftKeptTransforms::Keep(FftKeptShelf which,
                                                const FftKernels* kernels,
                                                const FftDigit* digits,
                                                std::int32_t len,
                                                std::int64_t points) noexcept {
  const Shelf shelf = ShelfOf(which);
  // The first place that holds it other than the one used last, else that
  // one: with two places, the one used longer ago.
  std::int32_t chosen = -1;
  for (std::size_t r = 0; r < shelf.regions.size(); ++r) {
    if (points > shelf.regions[r].maxPoints) continue;
    chosen = static_cast<std::int32_t>(r);
    if (chosen != *shelf.newest) break;
  }
  if (chosen < 0) return std::nullopt;
  Region& region = shelf.regions[static_cast<std::size_t>(chosen)];
  *shelf.newest = chosen;
  std::copy(digits, digits + len,
            DigitsOf(region.buffer, region.at, region.maxPoints));
  region.points = static_cast<std::int32_t>(points);
  region.len = len;
  region.kernels = kernels;
  return FftSplitAt(region.buffer, region.at, points);
}

void FftKeptTransforms::Forget(FftKeptShelf which) noexcept {
  const Shelf shelf = ShelfOf(which);
  for (Region& region : shelf.regions) {
    region.points = 0;
    region.len = 0;
    region.kernels = nullptr;
  }
  *shelf.newest = 0;
}

std::optional<FftKeptSquareHit> FftKeptTransforms::FindSquare(
    const FftKernels* kernels, const FftDigit* digits, std::int32_t len,
    std::int32_t count) const noexcept {
  if (squareLen_ != len || squareCount_ != count || squareKernels_ != kernels ||
      !std::equal(digits, digits + len, square_)) {
    return std::nullopt;
  }
  return FftKeptSquareHit{square_ + kSquareResultAt, squareMargin_};
}

void FftKeptTransforms::KeepSquareOperand(const FftDigit* digits,
                                          std::int32_t len) noexcept {
  squareLen_ = 0;
  std::copy(digits, digits + len, square_);
}

void FftKeptTransforms::KeepSquareResult(const FftKernels* kernels,
                                         std::int32_t len, std::int32_t count,
                                         const FftDigit* result,
                                         double margin) noexcept {
  std::copy(result, result + count, square_ + kSquareResultAt);
  squareLen_ = len;
  squareCount_ = count;
  squareKernels_ = kernels;
  squareMargin_ = margin;
}
