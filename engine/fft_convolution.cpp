// The convolution: each of the four ways to the exact values, run as its
// plan says, with the spectra the engine keeps looked up and kept.
#include "engine/fft_convolution.h"

#include <algorithm>
#include <cassert>
#include <optional>

#include "engine/fft_engine_internal.h"
#include "engine/fft_kept_transforms.h"
#include "engine/fft_split_layout.h"

namespace {

// Where the spectrum of a product's first operand is, whether it has yet to
// be transformed there, and the operands with that one first.
struct FirstSpectrum {
  FftSplit split;
  bool transform;
  FftOperands operands;
};

// Picks where the first operand's spectrum comes from for a product whose
// operands are transformed at `points` points: a kept one when a has its
// digits, or b has (then a and b trade places); else a fresh one, in a kept
// place when the shelf holds that size, otherwise in first.
FirstSpectrum PlaceFirstSpectrum(FftEngineState& engine, FftKeptShelf shelf,
                                 FftOperands operands, std::int64_t points,
                                 FftSplit first) {
  if (const std::optional<FftKeptSpectrumHit> hit =
          engine.kept.Find(shelf, engine.kernels, operands, points)) {
    return {hit->spectrum, false, hit->operands};
  }
  const std::optional<FftSplit> kept = engine.kept.Keep(
      shelf, engine.kernels, operands.a, operands.lenA, points);
  return {kept.value_or(first), true, operands};
}

// The forward transform of len digits at a size of either kind into x, and
// the convolution's last step there (FftKernels::forward and convolve), by
// the plan the convolution prepared for the size.
void ForwardAt(const FftEngineState& engine, FftSize size,
               const FftDigit* digits, std::int32_t len, FftSplit x) {
  const FftTransformPlan* plan = engine.plans.Find(engine.kernelSet, size);
  assert(plan != nullptr);
  engine.kernels->forward(digits, len, *plan, engine.tables, x);
}
double ConvolveAt(const FftEngineState& engine, FftSize size,
                  const FftDigit* digits, std::int32_t len, FftSplit scratch,
                  FftSplit spectrum, FftSplit product, bool square,
                  std::int32_t count, std::int32_t* values,
                  const std::int32_t* add, std::int32_t addCount) {
  const FftTransformPlan* plan = engine.plans.Find(engine.kernelSet, size);
  assert(plan != nullptr);
  return engine.kernels->convolve(digits, len, *plan, engine.tables, scratch,
                                  spectrum, product, square, count, values, add,
                                  addCount);
}

// The spectrum of a product's first operand at `size`: kept, or transformed
// into first or a kept place. A square (b == a) has none: its one transform
// is the last one, and first stands for it.
FirstSpectrum FirstSpectrumAt(FftEngineState& engine, FftKeptShelf shelf,
                              FftOperands operands, bool square, FftSize size,
                              FftSplit first) {
  if (square) return {first, false, operands};
  const FirstSpectrum spectrum =
      PlaceFirstSpectrum(engine, shelf, operands, FftSizePoints(size), first);
  if (spectrum.transform) {
    ForwardAt(engine, size, spectrum.operands.a, spectrum.operands.lenA,
              spectrum.split);
  }
  return spectrum;
}

// The exact values of a whole transform at `size`, which holds the full
// product, into values[0..count). a's spectrum goes to first or comes from
// the shelf; b's goes to second, and the product takes its place there.
// first is dead once multiplied, so values may lie there.
double WholeTransform(FftEngineState& engine, FftKeptShelf shelf,
                      FftOperands operands, bool square, FftSize size,
                      FftSplit first, FftSplit second, std::int32_t count,
                      std::int32_t* values) {
  const FirstSpectrum spectrum =
      FirstSpectrumAt(engine, shelf, operands, square, size, first);
  const FftOperands x = spectrum.operands;
  return ConvolveAt(engine, size, x.b, x.lenB, second, spectrum.split, second,
                    square, count, values, nullptr, 0);
}

// The whole and the mixed way: one transform at plan.size, in the lower
// halves of spectrumA and spectrumB.
double WholeWay(FftEngineState& engine, const ConvolutionPlan& plan,
                FftOperands operands, bool square, std::int32_t count,
                std::int32_t* values) {
  const std::int64_t points = FftSizePoints(plan.size);
  return WholeTransform(
      engine, FftKeptShelf::kWhole, operands, square, plan.size,
      FftSplitAt(engine.buffers.SpectrumA(), 0, points),
      FftSplitAt(engine.buffers.SpectrumB(), 0, points), count, values);
}

// The wrapped way: the cut transform at plan.size in the lower halves of
// spectrumA and spectrumB, the tail product at plan.tail in the lower half
// of work (all of it at the largest size), whose values are added to the
// cut transform's as they are rounded.
double WrappedWay(FftEngineState& engine, const ConvolutionPlan& plan,
                  FftOperands operands, bool square, std::int32_t count,
                  std::int32_t* values) {
  const std::int64_t cutPoints = FftSizePoints(plan.size);
  const FftSplit first = FftSplitAt(engine.buffers.SpectrumA(), 0, cutPoints);
  const FftSplit second = FftSplitAt(engine.buffers.SpectrumB(), 0, cutPoints);
  // Both operands are read whole before anything is written to values.
  const FirstSpectrum spectrum = FirstSpectrumAt(
      engine, FftKeptShelf::kWhole, operands, square, plan.size, first);
  const FftOperands x = spectrum.operands;
  // Tail digits: a from N - lenB + 1 on, b from N - lenA + 1 on, L each.
  const auto n = static_cast<std::int32_t>(2 * cutPoints);
  const std::int32_t tail = plan.tailLen;
  const FftOperands tails = {x.a + (n - x.lenB + 1), tail,
                             x.b + (n - x.lenA + 1), tail};
  const std::int64_t tailPoints = FftSizePoints(plan.tail);
  FftComplex* work = engine.buffers.Work();
  const FftSplit tailFirst = FftSplitAt(work, 0, tailPoints);
  const FftSplit tailSecond =
      FftSplitAt(work, FftSplitDoubles(tailPoints), tailPoints);
  auto* tailValues = reinterpret_cast<std::int32_t*>(tailFirst.re);
  // The largest tail product takes all of work, what it keeps included.
  if (tailPoints > kFftKeptMaxPoints) engine.kept.Forget(FftKeptShelf::kTail);
  const double tailMargin =
      WholeTransform(engine, FftKeptShelf::kTail, tails, square, plan.tail,
                     tailFirst, tailSecond, 2 * tail - 1, tailValues);
  // c[k] = (c[k] - c[k+N]) + c[k+N], c[k+N] = tail product at k + L - 1.
  const double margin = ConvolveAt(
      engine, plan.size, x.b, x.lenB, second, spectrum.split, second, square,
      count, values, tailValues + (tail - 1), std::min(count, tail));
  return std::max(margin, tailMargin);
}

void Direct(const FftDigit* a, std::int32_t lenA, const FftDigit* b,
            std::int32_t lenB, std::int32_t count, std::int32_t* values) {
  if (lenA > lenB) {
    std::swap(a, b);
    std::swap(lenA, lenB);
  }
  std::fill(values, values + count, 0);
  for (std::int32_t i = 0; i < lenA && i < count; ++i) {
    const FftDigit digit = a[i];
    const std::int32_t end = std::min(count - i, lenB);
    std::int32_t* row = values + i;
    // Both bytes are promoted to int before they are multiplied.
    for (std::int32_t j = 0; j < end; ++j) row[j] += digit * b[j];
  }
}

}  // namespace

std::int32_t* FftValueScratch(const FftEngineState& engine) {
  return reinterpret_cast<std::int32_t*>(engine.buffers.SpectrumA());
}

double ConvolveDigits(FftEngineState& engine, const ConvolutionPlan& plan,
                      const FftDigit* a, std::int32_t lenA, const FftDigit* b,
                      std::int32_t lenB, bool square, std::int32_t count,
                      std::int32_t* values) {
  // The transform plans of the sizes this plan transforms at, with the runs
  // they read.
  auto prepare = [&engine](FftSize at) {
    static_cast<void>(
        engine.plans.Prepare(engine.kernelSet, engine.kernels->shape, at));
  };
  if (plan.way == ConvolutionWay::kWhole ||
      plan.way == ConvolutionWay::kMixed) {
    prepare(plan.size);
  }
  if (plan.way == ConvolutionWay::kWrapped) {
    prepare(plan.size);
    prepare(plan.tail);
  }
  const FftOperands operands = {a, lenA, b, lenB};
  switch (plan.way) {
    case ConvolutionWay::kDirect:
      Direct(a, lenA, b, lenB, count, values);
      return 0.0;
    case ConvolutionWay::kWhole:
    case ConvolutionWay::kMixed:
      return WholeWay(engine, plan, operands, square, count, values);
    case ConvolutionWay::kWrapped:
      return WrappedWay(engine, plan, operands, square, count, values);
  }
  return 0.0;
}
