// The convolution planner: the cost model, the table of every size a
// transform can take with the cheapest one from each on, the sizes of each
// way, and the plan they make.
#include "engine/fft_convolution_planner.h"

#include <algorithm>
#include <cstddef>

#include "engine/fft_engine.h"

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

constexpr FftSize kNoSize = {0, 0};

ConvolutionPlan DirectPlan() {
  return {ConvolutionWay::kDirect, kNoSize, kNoSize, 0};
}
ConvolutionPlan WholePlan(std::int64_t full) {
  return {ConvolutionWay::kWhole, PowerSizeFor(full), kNoSize, 0};
}
ConvolutionPlan MixedPlan(FftSize size) {
  return {ConvolutionWay::kMixed, size, kNoSize, 0};
}
ConvolutionPlan WrappedPlan(const WrappedSizes& sizes) {
  return {ConvolutionWay::kWrapped, sizes.cut, sizes.tail, sizes.tailLen};
}

}  // namespace

ConvolutionPlan PlanConvolution(std::int32_t lenA, std::int32_t lenB,
                                std::int32_t count) {
  const std::int64_t full = std::int64_t{lenA} + lenB - 1;
  const ConvolutionPlan whole = WholePlan(full);
  const double wholeCost = TransformCost(whole.size);
  const std::int64_t shorter = std::min(lenA, lenB);
  const std::int64_t longer = std::max(lenA, lenB);
  const double directCost =
      kDirectPairCost * static_cast<double>(shorter) *
      static_cast<double>(std::min<std::int64_t>(count, longer));
  // A way without a size costs more than the whole way, so that it is never
  // chosen.
  const WrappedSizes wrapped = WrappedSizesFor(lenA, lenB, count);
  const double wrappedCost =
      wrapped.cut.odd == 0 ? wholeCost + 1.0 : wrapped.cost;
  const FftSize mixed = MixedSizeFor(full);
  const double mixedCost =
      mixed.odd == 0 ? wholeCost + 1.0 : TransformCost(mixed);
  if (directCost <= wholeCost && directCost <= wrappedCost &&
      directCost <= mixedCost) {
    return DirectPlan();
  }
  if (mixedCost < wholeCost && mixedCost < wrappedCost) {
    return MixedPlan(mixed);
  }
  return wrappedCost < wholeCost ? WrappedPlan(wrapped) : whole;
}

ConvolutionPlan PlanConvolutionWay(ConvolutionWay way, std::int32_t lenA,
                                   std::int32_t lenB, std::int32_t count) {
  const std::int64_t full = std::int64_t{lenA} + lenB - 1;
  switch (way) {
    case ConvolutionWay::kDirect:
      return DirectPlan();
    case ConvolutionWay::kWhole:
      return WholePlan(full);
    case ConvolutionWay::kMixed: {
      const FftSize mixed = MixedSizeFor(full);
      return mixed.odd == 0 ? WholePlan(full) : MixedPlan(mixed);
    }
    case ConvolutionWay::kWrapped: {
      const WrappedSizes wrapped = WrappedSizesFor(lenA, lenB, count);
      return wrapped.cut.odd == 0 ? WholePlan(full) : WrappedPlan(wrapped);
    }
  }
  return WholePlan(full);
}
