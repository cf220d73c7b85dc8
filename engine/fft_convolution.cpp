// The four ways to the exact convolution values.
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "engine/fft_engine_internal.h"

namespace {

// log2 of the smallest power of two, at least 2, that holds `values`
// positions: the real length of a transform.
std::int32_t LogRealSize(std::int64_t values) {
  std::int32_t log = 1;
  while ((std::int64_t{1} << log) < values) ++log;
  return log;
}

// Rough cost of the transforms of a convolution at a size, in the time of
// one radix-2 butterfly pass over one complex point: each transform passes
// log2 of its power-of-two part times, loading, the product and rounding
// cost about four passes more, and a radix-3 step of a mixed size about two,
// a radix-5 step about two and three quarters. Measured (bench_fft's
// BM_SizeCost): one product at each size served, power-of-two and mixed,
// 512 to 16384 points, on the AVX2 and portable kernels; these figures fit
// both within about a tenth.
constexpr double kRadix3StepPasses = 2.0;
constexpr double kRadix5StepPasses = 2.75;
constexpr double TransformCost(FftSize size) {
  constexpr double kTransforms = 3;  // squares save one in every way alike
  double passes = size.logPart + 4;
  for (std::int32_t odd = size.odd; odd > 1; odd /= MixedFirstRadix(odd)) {
    passes += MixedFirstRadix(odd) == 5 ? kRadix5StepPasses : kRadix3StepPasses;
  }
  return kTransforms * static_cast<double>(FftSizePoints(size)) * passes;
}

// One digit product of the direct way against one butterfly point pass:
// eight-wide integer multiply-adds against two complex operations.
constexpr double kDirectPairCost = 0.125;

// A split's imaginary run starts this many doubles (four cache lines) past
// the end of its real run. Every size of 512 points or more has a real run
// a multiple of 4 KiB long, so without the gap each point's imaginary part
// lies in the same first-level cache set as its real part, and so do all
// the streams of a step over the whole signal: a radix-5 step's ten streams
// then share one set of eight ways and miss on every load. Whole runs 6 %
// faster with the gap on an AVX2 processor (32 KiB, eight-way L1), the same
// arithmetic. The two largest sizes fill their regions exactly and go
// without it.
constexpr std::int64_t kSplitGap = 32;
constexpr std::int64_t kSplitGapMaxPoints = kFftMaxPoints / 8;
constexpr std::int64_t SplitGap(std::int64_t points) {
  return points <= kSplitGapMaxPoints ? kSplitGap : 0;
}

// The region of a buffer that holds the split signal of `points` points
// starting `offset` doubles in, and the doubles it takes.
FftSplit SplitOf(FftComplex* buffer, std::int64_t offset, std::int64_t points) {
  // The buffers are raw storage from the local allocator, used as doubles.
  double* base = reinterpret_cast<double*>(buffer) + offset;
  return {base, base + points + SplitGap(points)};
}
constexpr std::int64_t SplitDoubles(std::int64_t points) {
  return 2 * points + SplitGap(points);
}

// The power-of-two size whose 2M real values hold `values` positions.
FftSize PowerSizeFor(std::int64_t values) {
  return {1, LogRealSize(values) - 1};
}

// Every size a transform can take, power-of-two and mixed, by points, with
// its cost; and for each place, the place of the cheapest size from there
// on, of either kind and of the mixed kind alone (-1: none). A call's sizes
// then take a few lookups.
struct SizeEntry {
  FftSize size;
  double cost;
};
constexpr std::size_t CountSizes() {
  std::size_t count = kFftMaxLogPoints + 1;
  for (const std::int32_t odd : kFftMixedOdds) {
    for (std::int32_t log = 0; log <= kFftMixedMaxLogPart; ++log) {
      if (FftMixedSizeServed(odd, log)) ++count;
    }
  }
  return count;
}
constexpr std::size_t kSizeCount = CountSizes();
struct SizeTable {
  SizeEntry entries[kSizeCount];
  std::int32_t cheapestFrom[kSizeCount];
  std::int32_t cheapestMixedFrom[kSizeCount];
};
constexpr SizeTable BuildSizeTable() {
  SizeTable table{};
  std::size_t n = 0;
  for (std::int32_t log = 0; log <= kFftMaxLogPoints; ++log) {
    table.entries[n++] = {{1, log}, TransformCost({1, log})};
  }
  for (const std::int32_t odd : kFftMixedOdds) {
    for (std::int32_t log = 0; log <= kFftMixedMaxLogPart; ++log) {
      if (FftMixedSizeServed(odd, log)) {
        table.entries[n++] = {{odd, log}, TransformCost({odd, log})};
      }
    }
  }
  std::sort(table.entries, table.entries + n,
            [](const SizeEntry& x, const SizeEntry& y) {
              return FftSizePoints(x.size) < FftSizePoints(y.size);
            });
  // From the largest down; on equal costs the smaller size stays.
  std::int32_t cheapest = -1, cheapestMixed = -1;
  for (std::size_t i = n; i-- > 0;) {
    const auto place = static_cast<std::int32_t>(i);
    const double cost = table.entries[i].cost;
    if (cheapest < 0 || cost <= table.entries[cheapest].cost) {
      cheapest = place;
    }
    if (table.entries[i].size.odd != 1 &&
        (cheapestMixed < 0 || cost <= table.entries[cheapestMixed].cost)) {
      cheapestMixed = place;
    }
    table.cheapestFrom[i] = cheapest;
    table.cheapestMixedFrom[i] = cheapestMixed;
  }
  return table;
}
constexpr SizeTable kSizeTable = BuildSizeTable();

// The place of the first size whose 2M real values hold `values` positions;
// kSizeCount when none does.
std::size_t FirstSizeHolding(std::int64_t values) {
  const SizeEntry* end = kSizeTable.entries + kSizeCount;
  const SizeEntry* first = std::partition_point(
      kSizeTable.entries, end, [values](const SizeEntry& e) {
        return 2 * FftSizePoints(e.size) < values;
      });
  return static_cast<std::size_t>(first - kSizeTable.entries);
}

// The cheapest mixed size served whose 2M real values hold `values`
// positions; odd 0 when none does.
FftSize MixedSizeFor(std::int64_t values) {
  const std::size_t first = FirstSizeHolding(values);
  if (first == kSizeCount || kSizeTable.cheapestMixedFrom[first] < 0) {
    return {0, 0};
  }
  return kSizeTable.entries[kSizeTable.cheapestMixedFrom[first]].size;
}

// The cheapest size of either kind that holds `values` positions.
FftSize CheapestSizeFor(std::int64_t values) {
  const std::size_t first = FirstSizeHolding(values);
  if (first == kSizeCount) return PowerSizeFor(values);
  return kSizeTable.entries[kSizeTable.cheapestFrom[first]].size;
}

// The sizes of the wrapped way: the cut transform, of N = 2M real values
// (N at least max(count, lenA, lenB), below the full length so that
// something wraps), and the tail product's, the cheapest that holds it. The
// cut is the size of either kind whose pair costs least; cut.odd is 0 when
// no size wraps.
struct WrappedSizes {
  FftSize cut;
  FftSize tail;
  std::int32_t tailLen;  // L, the tail operands' digits
  double cost;
};
WrappedSizes WrappedSizesFor(std::int32_t lenA, std::int32_t lenB,
                             std::int32_t count) {
  const std::int64_t full = std::int64_t{lenA} + lenB - 1;
  const std::int64_t least = std::max<std::int64_t>({count, lenA, lenB});
  WrappedSizes best = {{0, 0}, {0, 0}, 0, 0.0};
  for (std::size_t i = FirstSizeHolding(least); i < kSizeCount; ++i) {
    const FftSize cut = kSizeTable.entries[i].size;
    const std::int64_t n = 2 * FftSizePoints(cut);
    if (n >= full) break;
    const auto tailLen = static_cast<std::int32_t>(full - n);
    const FftSize tail = CheapestSizeFor(2 * std::int64_t{tailLen} - 1);
    const double cost = kSizeTable.entries[i].cost + TransformCost(tail);
    if (best.cut.odd == 0 || cost < best.cost) {
      best = {cut, tail, tailLen, cost};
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

// A place that keeps a spectrum of up to maxPoints points, `at` doubles into
// its buffer, with the digits it was made from right after the largest one;
// and its record.
struct KeptRegion {
  FftComplex* buffer;
  std::int64_t at;
  std::int64_t maxPoints;
  FftKeptSpectrum* record;
};

FftSplit KeptSplit(KeptRegion kept, std::int64_t points) {
  return SplitOf(kept.buffer, kept.at, points);
}
constexpr std::int64_t KeptDigitsAt(std::int64_t at, std::int64_t maxPoints) {
  return at + SplitDoubles(maxPoints);
}
Digit* KeptDigits(KeptRegion kept) {
  // The buffers are raw storage from the local allocator, used as bytes.
  return reinterpret_cast<Digit*>(reinterpret_cast<double*>(kept.buffer) +
                                  KeptDigitsAt(kept.at, kept.maxPoints));
}
// In doubles, within a buffer's 2 * kFftMaxPoints: the upper half of
// spectrumA and of work keep the largest kept spectrum and its operand's
// digits (at most twice its points); the upper half of spectrumB keeps the
// kept square, then one of half that size, on a cache line of its own.
constexpr std::int64_t kKeptMaxPoints = std::int64_t{1} << kFftKeptMaxLogPoints;
constexpr std::int64_t KeptEnd(std::int64_t at, std::int64_t maxPoints) {
  return KeptDigitsAt(at, maxPoints) +
         2 * maxPoints / std::int64_t{sizeof(double)};
}
constexpr std::int64_t kLineBytes = kFftBufferAlignment;
constexpr std::int64_t kKeptBesideSquareAt =
    kFftMaxPoints + (kFftKeptSquareBytes + kLineBytes - 1) / kLineBytes *
                        kLineBytes / std::int64_t{sizeof(double)};
static_assert(KeptEnd(kFftMaxPoints, kKeptMaxPoints) <=
                  2 * std::int64_t{kFftMaxPoints},
              "a kept spectrum and its digits fit in the upper half");
static_assert(KeptEnd(kKeptBesideSquareAt, kKeptMaxPoints / 2) <=
                  2 * std::int64_t{kFftMaxPoints},
              "a kept spectrum fits beside the kept square");
static_assert(SplitDoubles(kSplitGapMaxPoints) <=
                  SplitDoubles(kKeptMaxPoints / 2),
              "a smaller kept spectrum ends before the kept digits");
// The whole way's spectrum of the largest size fills the lower half; a
// wrapped tail's two spectra fill it at the largest kept size.
static_assert(SplitDoubles(std::int64_t{1} << kFftMaxLogPoints) <=
                  kFftMaxPoints,
              "the largest spectrum fits in the lower half");
static_assert(2 * SplitDoubles(kKeptMaxPoints) <= kFftMaxPoints,
              "a kept tail's two spectra fit in the lower half");

// The regions whole spectra are kept in, and the tail's.
std::array<KeptRegion, kFftKeptWholeCount> WholeRegions(
    const FftEngineState& engine) {
  return {
      {{engine.spectrumA, kFftMaxPoints, kKeptMaxPoints, &engine.keptWhole[0]},
       {engine.spectrumB, kKeptBesideSquareAt, kKeptMaxPoints / 2,
        &engine.keptWhole[1]}}};
}
KeptRegion TailRegion(const FftEngineState& engine) {
  return {engine.work, kFftMaxPoints, kKeptMaxPoints, &engine.keptTail};
}

// The kept regions a product looks in, and which of them it used last.
struct KeptRegions {
  std::span<const KeptRegion> regions;
  std::int32_t* newest;
};

bool IsKept(const FftEngineState& engine, KeptRegion kept, const Digit* digits,
            std::int32_t len, std::int64_t points) {
  const FftKeptSpectrum& record = *kept.record;
  return record.points == points && record.len == len &&
         record.kernels == engine.kernels &&
         std::equal(digits, digits + len, KeptDigits(kept));
}

// The region that keeps the digits at `points` points, or -1.
std::int32_t RegionKeeping(const FftEngineState& engine, KeptRegions kept,
                           const Digit* digits, std::int32_t len,
                           std::int64_t points) {
  for (std::size_t r = 0; r < kept.regions.size(); ++r) {
    if (IsKept(engine, kept.regions[r], digits, len, points)) {
      return static_cast<std::int32_t>(r);
    }
  }
  return -1;
}

// The region a new spectrum of `points` points goes to: one that holds it
// other than the one used last, else that one; -1 when none holds it.
std::int32_t RegionToKeepIn(KeptRegions kept, std::int64_t points) {
  std::int32_t chosen = -1;
  for (std::size_t r = 0; r < kept.regions.size(); ++r) {
    if (points > kept.regions[r].maxPoints) continue;
    chosen = static_cast<std::int32_t>(r);
    if (chosen != *kept.newest) break;
  }
  return chosen;
}

// Picks where the first operand's spectrum comes from for a product whose
// operands are transformed at `points` points: a kept one when a has its
// digits, or b has (then a and b trade places, which changes no exact
// value); else a fresh one, in a kept region when one holds it (recorded as
// kept from now on), otherwise in first.
FirstSpectrum PlaceFirstSpectrum(const FftEngineState& engine, KeptRegions kept,
                                 const Digit** a, std::int32_t* lenA,
                                 const Digit** b, std::int32_t* lenB,
                                 std::int64_t points, FftSplit first) {
  std::int32_t r = RegionKeeping(engine, kept, *a, *lenA, points);
  if (r < 0) {
    r = RegionKeeping(engine, kept, *b, *lenB, points);
    if (r >= 0) {
      std::swap(*a, *b);
      std::swap(*lenA, *lenB);
    }
  }
  const bool transform = r < 0;
  if (transform) r = RegionToKeepIn(kept, points);
  if (r < 0) return {first, true};
  const KeptRegion region = kept.regions[static_cast<std::size_t>(r)];
  *kept.newest = r;
  if (transform) {
    std::copy(*a, *a + *lenA, KeptDigits(region));
    *region.record = {static_cast<std::int32_t>(points), *lenA, engine.kernels};
  }
  return {KeptSplit(region, points), transform};
}

// The forward transform of len digits at a size of either kind into x, and
// the convolution's last step there (FftKernels::forward and convolve).
void ForwardAt(const FftEngineState& engine, FftSize size, const Digit* digits,
               std::int32_t len, FftSplit x) {
  if (size.odd == 1) {
    engine.kernels->forward(digits, len, size.logPart, engine.tables, x);
  } else {
    engine.kernels->forwardMixed(digits, len, size, engine.tables, x);
  }
}
double ConvolveAt(const FftEngineState& engine, FftSize size,
                  const Digit* digits, std::int32_t len, FftSplit scratch,
                  FftSplit spectrum, FftSplit product, bool square,
                  std::int32_t count, std::int32_t* values,
                  const std::int32_t* add, std::int32_t addCount) {
  const FftKernels& kernels = *engine.kernels;
  if (size.odd == 1) {
    return kernels.convolve(digits, len, size.logPart, engine.tables, scratch,
                            spectrum, product, square, count, values, add,
                            addCount);
  }
  return kernels.convolveMixed(digits, len, size, engine.tables, scratch,
                               spectrum, product, square, count, values, add,
                               addCount);
}

// The exact values of a whole transform at `size`, which holds the full
// product, into values[0..count). a's spectrum goes to first or comes from
// the kept region; b's goes to second, and the product takes its place
// there. first is dead once multiplied, so values may lie there.
double WholeTransform(const FftEngineState& engine, KeptRegions kept,
                      const Digit* a, std::int32_t lenA, const Digit* b,
                      std::int32_t lenB, bool square, FftSize size,
                      FftSplit first, FftSplit second, std::int32_t count,
                      std::int32_t* values) {
  // A square passes b == a: its one transform is the last one.
  FirstSpectrum spectrum = {first, false};
  if (!square) {
    spectrum = PlaceFirstSpectrum(engine, kept, &a, &lenA, &b, &lenB,
                                  FftSizePoints(size), first);
    if (spectrum.transform) ForwardAt(engine, size, a, lenA, spectrum.split);
  }
  return ConvolveAt(engine, size, b, lenB, second, spectrum.split, second,
                    square, count, values, nullptr, 0);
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
  const std::int64_t full = std::int64_t{lenA} + lenB - 1;
  const double whole = TransformCost(PowerSizeFor(full));
  const std::int64_t shorter = std::min(lenA, lenB);
  const std::int64_t longer = std::max(lenA, lenB);
  const double direct =
      kDirectPairCost * static_cast<double>(shorter) *
      static_cast<double>(std::min<std::int64_t>(count, longer));
  const WrappedSizes wrappedSizes = WrappedSizesFor(lenA, lenB, count);
  const double wrapped =
      wrappedSizes.cut.odd == 0 ? whole + 1.0 : wrappedSizes.cost;
  const FftSize mixedSize = MixedSizeFor(full);
  const double mixed =
      mixedSize.odd == 0 ? whole + 1.0 : TransformCost(mixedSize);
  if (direct <= whole && direct <= wrapped && direct <= mixed) {
    return ConvolutionWay::kDirect;
  }
  if (mixed < whole && mixed < wrapped) return ConvolutionWay::kMixed;
  return wrapped < whole ? ConvolutionWay::kWrapped : ConvolutionWay::kWhole;
}

std::int32_t* FftValueScratch(const FftEngineState& engine) {
  return reinterpret_cast<std::int32_t*>(engine.spectrumA);
}

// The upper half of spectrumB: every split there starts at 0 and ends in
// the lower half (the largest spectrum fits in it, above). A square's
// operand has at most half the largest size's digits and its result fewer
// than all of them; the kept spectrum after them ends within the buffer
// (asserted with the kept regions).
Digit* FftKeptSquareDigits(const FftEngineState& engine) {
  return reinterpret_cast<Digit*>(reinterpret_cast<double*>(engine.spectrumB) +
                                  kFftMaxPoints);
}

double ConvolveDigits(const FftEngineState& engine, ConvolutionWay way,
                      const Digit* a, std::int32_t lenA, const Digit* b,
                      std::int32_t lenB, bool square, std::int32_t count,
                      std::int32_t* values) {
  const std::array<KeptRegion, kFftKeptWholeCount> wholeRegions =
      WholeRegions(engine);
  const KeptRegions keptWhole = {wholeRegions, &engine.keptWholeNewest};
  const KeptRegion tailRegion = TailRegion(engine);
  std::int32_t tailNewest = 0;
  const KeptRegions keptTail = {{&tailRegion, 1}, &tailNewest};
  const std::int64_t full = std::int64_t{lenA} + lenB - 1;
  const WrappedSizes wrapped = WrappedSizesFor(lenA, lenB, count);
  if (way == ConvolutionWay::kWrapped && wrapped.cut.odd == 0) {
    way = ConvolutionWay::kWhole;  // no size smaller than the whole wraps
  }
  FftSize size = PowerSizeFor(full);
  if (way == ConvolutionWay::kMixed) {
    size = MixedSizeFor(full);
    if (size.odd == 0) {
      way = ConvolutionWay::kWhole;  // no mixed size holds it
      size = PowerSizeFor(full);
    }
  }
  // The runs of the sizes this way transforms at, and of their power-of-two
  // parts.
  if (way == ConvolutionWay::kWhole || way == ConvolutionWay::kMixed) {
    EnsureFftPowerRuns(engine, size.logPart);
    EnsureFftMixedRuns(engine, size);
  }
  if (way == ConvolutionWay::kWrapped) {
    EnsureFftPowerRuns(engine,
                       std::max(wrapped.cut.logPart, wrapped.tail.logPart));
    EnsureFftMixedRuns(engine, wrapped.cut);
    EnsureFftMixedRuns(engine, wrapped.tail);
  }
  switch (way) {
    case ConvolutionWay::kDirect:
      Direct(a, lenA, b, lenB, count, values);
      return 0.0;
    case ConvolutionWay::kWhole:
    case ConvolutionWay::kMixed: {
      const std::int64_t points = FftSizePoints(size);
      return WholeTransform(engine, keptWhole, a, lenA, b, lenB, square, size,
                            SplitOf(engine.spectrumA, 0, points),
                            SplitOf(engine.spectrumB, 0, points), count,
                            values);
    }
    case ConvolutionWay::kWrapped:
      break;
  }
  const std::int64_t cutPoints = FftSizePoints(wrapped.cut);
  const FftSplit first = SplitOf(engine.spectrumA, 0, cutPoints);
  const FftSplit second = SplitOf(engine.spectrumB, 0, cutPoints);
  // Both operands are read whole before anything is written to values.
  FirstSpectrum spectrum = {first, false};
  if (!square) {
    spectrum = PlaceFirstSpectrum(engine, keptWhole, &a, &lenA, &b, &lenB,
                                  cutPoints, first);
    if (spectrum.transform) {
      ForwardAt(engine, wrapped.cut, a, lenA, spectrum.split);
    }
  }
  // Tail digits: a from N - lenB + 1 on, b from N - lenA + 1 on, L each.
  const auto n = static_cast<std::int32_t>(2 * cutPoints);
  const std::int32_t tail = wrapped.tailLen;
  const Digit* tailA = a + (n - lenB + 1);
  const Digit* tailB = b + (n - lenA + 1);
  const std::int64_t tailPoints = FftSizePoints(wrapped.tail);
  const FftSplit tailFirst = SplitOf(engine.work, 0, tailPoints);
  const FftSplit tailSecond =
      SplitOf(engine.work, SplitDoubles(tailPoints), tailPoints);
  auto* tailValues = reinterpret_cast<std::int32_t*>(tailFirst.re);
  // The largest tail product takes all of work, what it keeps included.
  if (tailPoints > kKeptMaxPoints) engine.keptTail = {};
  const double tailMargin = WholeTransform(
      engine, keptTail, tailA, tail, tailB, tail, square, wrapped.tail,
      tailFirst, tailSecond, 2 * tail - 1, tailValues);
  // c[k] = (c[k] - c[k+N]) + c[k+N], c[k+N] = tail product at k + L - 1.
  const double margin = ConvolveAt(
      engine, wrapped.cut, b, lenB, second, spectrum.split, second, square,
      count, values, tailValues + (tail - 1), std::min(count, tail));
  return std::max(margin, tailMargin);
}
