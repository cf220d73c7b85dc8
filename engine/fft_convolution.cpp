// The four ways to the exact convolution values.
#include <algorithm>

#include "engine/fft_engine_internal.h"

namespace {

// log2 of the smallest power of two, at least 2, that holds `values`
// positions: the real length of a transform.
std::int32_t LogRealSize(std::int64_t values) {
  std::int32_t log = 1;
  while ((std::int64_t{1} << log) < values) ++log;
  return log;
}

// Rough cost of the transforms of a convolution of 2^logN real values, in
// the time of one radix-2 butterfly pass over one complex point: each
// transform passes log2(N/2) times, and loading, the product and rounding
// cost about four passes more.
double TransformCost(std::int32_t logN, std::int32_t transforms) {
  const double points = static_cast<double>(std::int64_t{1} << (logN - 1));
  return transforms * points * (logN - 1 + 4);
}

// The same for a mixed size: its radix step and the powers of two after it,
// the step costing about two passes more (measured: 3*2^m and 5*2^m points
// at m = 9..11 against the power-of-two sizes around them).
double MixedTransformCost(FftSize size, std::int32_t transforms) {
  constexpr double kRadixStepPasses = 2.0;
  const double points = static_cast<double>(FftSizePoints(size));
  return transforms * points * (size.logPart + 4 + kRadixStepPasses);
}

// One digit product of the direct way against one butterfly point pass:
// eight-wide integer multiply-adds against two complex operations.
constexpr double kDirectPairCost = 0.125;

// The region of a buffer that holds the split signal of `points` points
// starting `offset` doubles in.
FftSplit SplitOf(FftComplex* buffer, std::int64_t offset, std::int64_t points) {
  // The buffers are raw storage from the local allocator, used as doubles.
  double* base = reinterpret_cast<double*>(buffer) + offset;
  return {base, base + points};
}
FftSplit SplitAt(FftComplex* buffer, std::int64_t offset,
                 std::int32_t logPoints) {
  return SplitOf(buffer, offset, std::int64_t{1} << logPoints);
}

// The smallest mixed size served whose 2M real values hold `values`
// positions; radix 0 when none does.
FftSize MixedSizeFor(std::int64_t values) {
  FftSize best = {0, 0};
  for (const std::int32_t radix : kFftMixedRadices) {
    for (std::int32_t log = 0; log <= kFftMixedMaxLogPart; ++log) {
      if (!FftMixedSizeServed(radix, log)) continue;
      const FftSize size = {radix, log};
      if (2 * FftSizePoints(size) < values) continue;
      if (best.radix == 0 || FftSizePoints(size) < FftSizePoints(best)) {
        best = size;
      }
      break;
    }
  }
  return best;
}

// Where the spectrum of a product's first operand is, and whether it has
// yet to be transformed there.
struct FirstSpectrum {
  FftSplit split;
  bool transform;
};

// A buffer whose upper half keeps a spectrum, and its record.
struct KeptRegion {
  FftComplex* buffer;
  FftKeptSpectrum* record;
};

// The upper half's spectrum of `points` points, and the kept digits after
// the largest kept spectrum.
FftSplit KeptSplit(FftComplex* buffer, std::int64_t points) {
  return SplitOf(buffer, kFftMaxPoints, points);
}
constexpr std::int64_t kKeptMaxPoints = std::int64_t{1} << kFftKeptMaxLogPoints;
Digit* KeptDigits(FftComplex* buffer) {
  const FftSplit largest = KeptSplit(buffer, kKeptMaxPoints);
  return reinterpret_cast<Digit*>(largest.im + kKeptMaxPoints);
}
// In doubles: the lower half, the largest kept spectrum (two runs of
// 2^kFftKeptMaxLogPoints) and the digits of its operand (at most twice its
// points) within the buffer's 2 * kFftMaxPoints.
static_assert(kFftMaxPoints + (std::int64_t{2} << kFftKeptMaxLogPoints) +
                      (std::int64_t{2} << kFftKeptMaxLogPoints) /
                          std::int64_t{sizeof(double)} <=
                  2 * std::int64_t{kFftMaxPoints},
              "a kept spectrum and its digits fit in the upper half");

bool IsKept(const FftEngineState& engine, KeptRegion kept, const Digit* digits,
            std::int32_t len, std::int64_t points) {
  const FftKeptSpectrum& record = *kept.record;
  return record.points == points && record.len == len &&
         record.kernels == engine.kernels &&
         std::equal(digits, digits + len, KeptDigits(kept.buffer));
}

// Picks where the first operand's spectrum comes from for a product whose
// operands are transformed at `points` points: the kept one when a has
// its digits, or b has (then a and b trade places, which changes no exact
// value); else a fresh one, in the kept region when it fits (recorded as
// kept from now on), otherwise in first.
FirstSpectrum PlaceFirstSpectrum(const FftEngineState& engine, KeptRegion kept,
                                 const Digit** a, std::int32_t* lenA,
                                 const Digit** b, std::int32_t* lenB,
                                 std::int64_t points, FftSplit first) {
  if (points > kKeptMaxPoints) return {first, true};
  const FftSplit region = KeptSplit(kept.buffer, points);
  if (IsKept(engine, kept, *a, *lenA, points)) return {region, false};
  if (IsKept(engine, kept, *b, *lenB, points)) {
    std::swap(*a, *b);
    std::swap(*lenA, *lenB);
    return {region, false};
  }
  std::copy(*a, *a + *lenA, KeptDigits(kept.buffer));
  *kept.record = {static_cast<std::int32_t>(points), *lenA, engine.kernels};
  return {region, true};
}

// The exact values of a whole transform of 2^logN real values, which holds
// the full product, into values[0..count) plus add[k] for k < addCount. a's
// spectrum goes to first or comes from the kept region, and the product goes
// to first; b's goes to second, dead once multiplied, so values may lie
// there.
double WholeTransform(const FftEngineState& engine, KeptRegion kept,
                      const Digit* a, std::int32_t lenA, const Digit* b,
                      std::int32_t lenB, bool square, std::int32_t logN,
                      FftSplit first, FftSplit second, std::int32_t count,
                      std::int32_t* values, const std::int32_t* add,
                      std::int32_t addCount) {
  const FftKernels& kernels = *engine.kernels;
  const FftFixedTables& tables = engine.tables;
  const std::int32_t logPoints = logN - 1;
  // A square passes b == a: its one transform is the last one.
  FirstSpectrum spectrum = {first, false};
  if (!square) {
    spectrum = PlaceFirstSpectrum(engine, kept, &a, &lenA, &b, &lenB,
                                  std::int64_t{1} << logPoints, first);
    if (spectrum.transform) {
      kernels.forward(a, lenA, logPoints, tables, spectrum.split);
    }
  }
  return kernels.convolve(b, lenB, logPoints, tables, second, spectrum.split,
                          first, square, count, values, add, addCount);
}

// WholeTransform at a mixed size.
double MixedTransform(const FftEngineState& engine, KeptRegion kept,
                      const Digit* a, std::int32_t lenA, const Digit* b,
                      std::int32_t lenB, bool square, FftSize size,
                      FftSplit first, FftSplit second, std::int32_t count,
                      std::int32_t* values) {
  const FftKernels& kernels = *engine.kernels;
  const FftFixedTables& tables = engine.tables;
  FirstSpectrum spectrum = {first, false};
  if (!square) {
    spectrum = PlaceFirstSpectrum(engine, kept, &a, &lenA, &b, &lenB,
                                  FftSizePoints(size), first);
    if (spectrum.transform) {
      kernels.forwardMixed(a, lenA, size, tables, spectrum.split);
    }
  }
  return kernels.convolveMixed(b, lenB, size, tables, second, spectrum.split,
                               first, square, count, values, nullptr, 0);
}

void Direct(const Digit* a, std::int32_t lenA, const Digit* b,
            std::int32_t lenB, std::int32_t count, std::int32_t* values) {
  if (lenA > lenB) {
    std::swap(a, b);
    std::swap(lenA, lenB);
  }
  std::fill(values, values + count, 0);
  for (std::int32_t i = 0; i < lenA && i < count; ++i) {
    const Digit digit = a[i];
    const std::int32_t end = std::min(count - i, lenB);
    std::int32_t* row = values + i;
    // Both bytes are promoted to int before they are multiplied.
    for (std::int32_t j = 0; j < end; ++j) row[j] += digit * b[j];
  }
}

}  // namespace

ConvolutionWay ChooseConvolutionWay(std::int32_t lenA, std::int32_t lenB,
                                    std::int32_t count) {
  const std::int32_t transforms = 3;  // squares save one in every way alike
  const std::int64_t full = std::int64_t{lenA} + lenB - 1;
  const double whole = TransformCost(LogRealSize(full), transforms);
  const std::int64_t shorter = std::min(lenA, lenB);
  const std::int64_t longer = std::max(lenA, lenB);
  const double direct =
      kDirectPairCost * static_cast<double>(shorter) *
      static_cast<double>(std::min<std::int64_t>(count, longer));
  const std::int32_t logCut =
      LogRealSize(std::max<std::int64_t>(count, longer));
  const std::int64_t tail = full - (std::int64_t{1} << logCut);
  double wrapped = whole + 1.0;
  if (tail > 0) {
    wrapped = TransformCost(logCut, transforms) +
              TransformCost(LogRealSize(2 * tail - 1), transforms);
  }
  const FftSize mixedSize = MixedSizeFor(full);
  const double mixed = mixedSize.radix == 0
                           ? whole + 1.0
                           : MixedTransformCost(mixedSize, transforms);
  if (direct <= whole && direct <= wrapped && direct <= mixed) {
    return ConvolutionWay::kDirect;
  }
  if (mixed < whole && mixed < wrapped) return ConvolutionWay::kMixed;
  return wrapped < whole ? ConvolutionWay::kWrapped : ConvolutionWay::kWhole;
}

std::int32_t* FftValueScratch(const FftEngineState& engine) {
  return reinterpret_cast<std::int32_t*>(engine.spectrumB);
}

double ConvolveDigits(const FftEngineState& engine, ConvolutionWay way,
                      const Digit* a, std::int32_t lenA, const Digit* b,
                      std::int32_t lenB, bool square, std::int32_t count,
                      std::int32_t* values) {
  const KeptRegion keptWhole = {engine.spectrumA, &engine.keptWhole};
  const KeptRegion keptTail = {engine.work, &engine.keptTail};
  const std::int64_t full = std::int64_t{lenA} + lenB - 1;
  const std::int32_t logCut =
      LogRealSize(std::max<std::int64_t>({count, lenA, lenB}));
  const std::int32_t tail =
      static_cast<std::int32_t>(full - (std::int64_t{1} << logCut));
  if (way == ConvolutionWay::kWrapped && tail <= 0) {
    way = ConvolutionWay::kWhole;  // nothing wraps: the cut size is whole
  }
  const FftSize mixed = MixedSizeFor(full);
  if (way == ConvolutionWay::kMixed && mixed.radix == 0) {
    way = ConvolutionWay::kWhole;  // no mixed size holds it
  }
  // No transform of any way is larger than the whole one.
  if (way != ConvolutionWay::kDirect) {
    EnsureFftPowerRuns(engine, LogRealSize(full) - 1);
  }
  switch (way) {
    case ConvolutionWay::kDirect:
      Direct(a, lenA, b, lenB, count, values);
      return 0.0;
    case ConvolutionWay::kWhole: {
      const std::int32_t logN = LogRealSize(full);
      return WholeTransform(engine, keptWhole, a, lenA, b, lenB, square, logN,
                            SplitAt(engine.spectrumA, 0, logN - 1),
                            SplitAt(engine.spectrumB, 0, logN - 1), count,
                            values, nullptr, 0);
    }
    case ConvolutionWay::kMixed: {
      const std::int64_t points = FftSizePoints(mixed);
      return MixedTransform(engine, keptWhole, a, lenA, b, lenB, square, mixed,
                            SplitOf(engine.spectrumA, 0, points),
                            SplitOf(engine.spectrumB, 0, points), count,
                            values);
    }
    case ConvolutionWay::kWrapped:
      break;
  }
  const FftSplit first = SplitAt(engine.spectrumA, 0, logCut - 1);
  const FftSplit second = SplitAt(engine.spectrumB, 0, logCut - 1);
  // Both operands are read whole before anything is written to values.
  const FftKernels& kernels = *engine.kernels;
  const FftFixedTables& tables = engine.tables;
  FirstSpectrum spectrum = {first, false};
  if (!square) {
    spectrum = PlaceFirstSpectrum(engine, keptWhole, &a, &lenA, &b, &lenB,
                                  std::int64_t{1} << (logCut - 1), first);
    if (spectrum.transform) {
      kernels.forward(a, lenA, logCut - 1, tables, spectrum.split);
    }
  }
  // Tail digits: a from N - lenB + 1 on, b from N - lenA + 1 on, L each.
  const std::int32_t n = 1 << logCut;
  const Digit* tailA = a + (n - lenB + 1);
  const Digit* tailB = b + (n - lenA + 1);
  const std::int32_t logTail = LogRealSize(2 * std::int64_t{tail} - 1);
  const std::int64_t tailDoubles = std::int64_t{1} << logTail;
  const FftSplit tailFirst = SplitAt(engine.work, 0, logTail - 1);
  const FftSplit tailSecond = SplitAt(engine.work, tailDoubles, logTail - 1);
  auto* tailValues = reinterpret_cast<std::int32_t*>(tailSecond.re);
  // The largest tail product takes all of work, what it keeps included.
  if (logTail - 1 > kFftKeptMaxLogPoints) engine.keptTail = {};
  const double tailMargin = WholeTransform(
      engine, keptTail, tailA, tail, tailB, tail, square, logTail, tailFirst,
      tailSecond, 2 * tail - 1, tailValues, nullptr, 0);
  // c[k] = (c[k] - c[k+N]) + c[k+N], c[k+N] = tail product at k + L - 1.
  const double margin = kernels.convolve(
      b, lenB, logCut - 1, tables, second, spectrum.split, first, square, count,
      values, tailValues + (tail - 1), std::min(count, tail));
  return std::max(margin, tailMargin);
}
