// The engine's inner paths against independent oracles, on every kernel set
// this build and processor can run: each way to the convolution values
// (direct, one whole transform, a cut transform plus its tail product) at
// every transform size, and the carry walk that runs stretches side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/fft_engine.h"
#include "engine/fft_engine_internal.h"
#include "tests/engine/kernel_set_test.h"
#include "tests/support/test_env.h"

namespace {

using Digits = std::vector<FftDigit>;
using Values = std::vector<std::int32_t>;

Digits RandomDigits(std::mt19937* rng, std::int32_t len) {
  std::uniform_int_distribution<int> digit(-10, 10);
  Digits d(len);
  for (FftDigit& x : d) x = static_cast<FftDigit>(digit(*rng));
  return d;
}

// The oracle: c[k] = sum of a[i]*b[j] over i + j = k, k < count.
Values ExactConvolution(const Digits& a, const Digits& b, std::int32_t count) {
  Values c(count, 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size() && i + j < c.size(); ++j) {
      c[i + j] += a[i] * b[j];
    }
  }
  return c;
}

// The walk done the plain way: one position at a time from the last.
Digits PlainWalk(const Values& values) {
  Digits out(values.size());
  std::int64_t carry = 0;
  for (std::size_t i = values.size(); i-- > 0;) {
    const std::int64_t v = values[i] + carry;
    carry = v / 10;
    out[i] = static_cast<FftDigit>(v - 10 * carry);
  }
  return out;
}

class EnginePathsTest : public KernelSetTest {
 protected:
  // The values of one way, checked against the oracle with the margin.
  void ExpectWayExact(ConvolutionWay way, const Digits& a, const Digits& b,
                      bool square, std::int32_t count) {
    Values values(count, -1);
    const auto lenA = static_cast<std::int32_t>(a.size());
    const auto lenB = static_cast<std::int32_t>(b.size());
    const double margin = ConvolveDigits(
        FftProcessEngine(), PlanConvolutionWay(way, lenA, lenB, count),
        a.data(), lenA, b.data(), lenB, square, count, values.data());
    EXPECT_EQ(values, ExactConvolution(a, b, count))
        << "way " << static_cast<int>(way) << ", " << a.size() << " x "
        << b.size() << (square ? " squared" : "") << " cut at " << count;
    EXPECT_LT(margin, 1e-6);
  }
};

// Lengths whose products need each real transform size from 2 to 2^14,
// each run whole, and with a cut that makes them wrap, as a product and as a
// square.
TEST_P(EnginePathsTest, EveryWayMatchesTheOracleAtEverySize) {
  std::mt19937 rng(1234);
  for (std::int32_t log = 1; log <= 14; ++log) {
    const std::int32_t n = 1 << log;
    // lenA + lenB - 1 just above half of n, so n is the whole size.
    const std::int32_t lenA = n / 4 + 1, lenB = n / 2 - n / 4 + 1;
    const Digits a = RandomDigits(&rng, lenA), b = RandomDigits(&rng, lenB);
    const std::int32_t full = lenA + lenB - 1;
    SCOPED_TRACE(testing::Message() << "n = " << n);
    ExpectWayExact(ConvolutionWay::kWhole, a, b, false, full);
    ExpectWayExact(ConvolutionWay::kWhole, a, a, true, 2 * lenA - 1);
    ExpectWayExact(ConvolutionWay::kDirect, a, b, false, full);
    // Cut at the longer operand: the cut size is n/2 and the last
    // lenA + lenB - 1 - n/2 positions wrap.
    if (n >= 8) {
      ExpectWayExact(ConvolutionWay::kWrapped, a, b, false, lenB);
      ExpectWayExact(ConvolutionWay::kWrapped, b, b, true, lenB);
    }
  }
}

// The mixed sizes: full products that fill each served size of
// 3^b * 5^c * 2^m points all but three positions (no smaller size holds
// them, and each larger one costs more), as a product, as a square and cut
// short. Sizes of 9 times 2^m run two radix steps, the second on each part
// of the first; every radix step and its runs are met.
TEST_P(EnginePathsTest, MixedSizesMatchTheOracle) {
  std::mt19937 rng(4321);
  for (std::int32_t log = kFftMixedMinLogPart; log <= kFftMixedMaxLogPart;
       ++log) {
    for (const std::int32_t odd : kFftMixedOdds) {
      if (!FftMixedSizeServed(odd, log)) continue;
      // 2M real values, M = odd * 2^log.
      const std::int32_t real = 2 * odd << log;
      const std::int32_t full = real - 3;
      const std::int32_t lenA = full / 2 + 3, lenB = full + 1 - lenA;
      const Digits a = RandomDigits(&rng, lenA), b = RandomDigits(&rng, lenB);
      const Digits s = RandomDigits(&rng, (full + 1) / 2);
      SCOPED_TRACE(testing::Message() << "real values " << real);
      ExpectWayExact(ConvolutionWay::kMixed, a, b, false, full);
      ExpectWayExact(ConvolutionWay::kMixed, s, s, true, full);
      ExpectWayExact(ConvolutionWay::kMixed, a, b, false, lenA);
    }
  }
}

// Digits are signed bytes, and the kernels widen them to doubles by tricks
// of their own per instruction set: every byte value must arrive exactly,
// in the real half of the points and (a wrapped product's operand longer
// than the points) in the imaginary half.
TEST_P(EnginePathsTest, EveryByteValueLoadsExactly) {
  Digits bytes;
  for (int v = -128; v <= 127; ++v) bytes.push_back(static_cast<FftDigit>(v));
  Digits twice = bytes;
  twice.insert(twice.end(), bytes.rbegin(), bytes.rend());
  const Digits small = {1, -1, 2};
  const auto count = static_cast<std::int32_t>(bytes.size() + 2);
  ExpectWayExact(ConvolutionWay::kWhole, bytes, small, false, count);
  ExpectWayExact(ConvolutionWay::kMixed, bytes, small, false, count);
  ExpectWayExact(ConvolutionWay::kWrapped, twice, small, false,
                 static_cast<std::int32_t>(twice.size()));
  ExpectWayExact(ConvolutionWay::kWrapped, small, twice, false,
                 static_cast<std::int32_t>(twice.size()));
}

// Uneven operands, cuts anywhere, and the shapes of the computation; the
// cut and the tail product take the cheapest sizes of either kind.
TEST_P(EnginePathsTest, WrappedProductsWithTailsOfEveryLength) {
  std::mt19937 rng(99);
  struct Case {
    std::int32_t lenA, lenB, count;
  };
  const Case cases[] = {
      {10000, 9997, 10000},
      {6000, 6000, 10000},
      {5002, 5002, 10000},
      {4097, 4096, 4097},
      {3000, 1200, 2100},
      {2049, 2049, 2049},
      {300, 257, 300},
      {9, 9, 9},
      {5, 4, 5},
      // A cut of 3*2^10 points and a tail of 3*2^9: both mixed.
      {4000, 3597, 4096},
      {3800, 3800, 4096},
  };
  for (const Case& c : cases) {
    const Digits a = RandomDigits(&rng, c.lenA), b = RandomDigits(&rng, c.lenB);
    ExpectWayExact(ConvolutionWay::kWrapped, a, b, false, c.count);
    if (c.lenA == c.lenB) {
      ExpectWayExact(ConvolutionWay::kWrapped, a, a, true, c.count);
    }
  }
}

// A wrapped product keeps its first operand's spectrum and its tail
// product's. The largest tail product fills the whole work buffer, kept
// spectrum included: after it, the same operand must be transformed afresh,
// not taken from what it overwrote.
TEST_P(EnginePathsTest, KeptTailSpectrumDoesNotOutliveTheLargestTail) {
  std::mt19937 rng(2718);
  const Digits a = RandomDigits(&rng, 3000), b = RandomDigits(&rng, 2997);
  const Digits c = RandomDigits(&rng, 2997);
  ExpectWayExact(ConvolutionWay::kWrapped, a, b, false, 3000);
  ExpectWayExact(ConvolutionWay::kWrapped, a, c, false, 3000);
  // 65536 x 65536 cut at 65536: a tail of 65535 positions, the largest.
  const Digits big = RandomDigits(&rng, 65536);
  Values values(65536);
  static_cast<void>(ConvolveDigits(
      FftProcessEngine(),
      PlanConvolutionWay(ConvolutionWay::kWrapped, 65536, 65536, 65536),
      big.data(), 65536, big.data(), 65536, true, 65536, values.data()));
  ExpectWayExact(ConvolutionWay::kWrapped, a, b, false, 3000);
}

// A forced way that no size serves runs whole: nothing below the full
// length wraps when the cut keeps every position, and no mixed size holds a
// product of more than 20480 values.
TEST_P(EnginePathsTest, AWayWithoutASizeRunsWhole) {
  std::mt19937 rng(17);
  const Digits a = RandomDigits(&rng, 300), b = RandomDigits(&rng, 257);
  const Digits c = RandomDigits(&rng, 12000), d = RandomDigits(&rng, 9000);
  const ConvolutionPlan uncut =
      PlanConvolutionWay(ConvolutionWay::kWrapped, 300, 257, 556);
  EXPECT_EQ(uncut.way, ConvolutionWay::kWhole);
  EXPECT_EQ(FftSizePoints(uncut.size), 512);
  const ConvolutionPlan large =
      PlanConvolutionWay(ConvolutionWay::kMixed, 12000, 9000, 20999);
  EXPECT_EQ(large.way, ConvolutionWay::kWhole);
  EXPECT_EQ(FftSizePoints(large.size), 16384);
  ExpectWayExact(ConvolutionWay::kWrapped, a, b, false, 556);
  ExpectWayExact(ConvolutionWay::kMixed, c, d, false, 20999);
}

// Whether a plan's transform of `size` is one the tables serve and its
// 2 * points real values hold `values` positions.
testing::AssertionResult Holds(FftSize size, std::int64_t values) {
  const bool served =
      size.odd == 1 ? size.logPart >= 0 && size.logPart <= kFftMaxLogPoints
                    : FftMixedSizeServed(size.odd, size.logPart);
  if (served && 2 * FftSizePoints(size) >= values) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << size.odd << " * 2^" << size.logPart << " for " << values;
}

void ExpectHoldsWhatItTransforms(const ConvolutionPlan& plan, std::int32_t lenA,
                                 std::int32_t lenB, std::int32_t count) {
  const std::int32_t full = lenA + lenB - 1;
  switch (plan.way) {
    case ConvolutionWay::kDirect:
      break;
    case ConvolutionWay::kWhole:
      EXPECT_EQ(plan.size.odd, 1);
      EXPECT_TRUE(Holds(plan.size, full));
      break;
    case ConvolutionWay::kMixed:
      EXPECT_NE(plan.size.odd, 1);
      EXPECT_TRUE(Holds(plan.size, full));
      break;
    case ConvolutionWay::kWrapped: {
      const std::int64_t n = 2 * FftSizePoints(plan.size);
      EXPECT_TRUE(Holds(plan.size, std::max({count, lenA, lenB})));
      EXPECT_LT(n, full);
      EXPECT_EQ(plan.tailLen, full - n);
      EXPECT_TRUE(Holds(plan.tail, 2 * std::int64_t{plan.tailLen} - 1));
      break;
    }
  }
}

// Every plan, the cheapest and each forced one, names only sizes that are
// served and hold what they transform: the whole product, or a cut of at
// least the count and both operands below the full length and a tail that
// holds the rest.
TEST(ConvolutionPlanTest, NamesOnlySizesThatHoldWhatTheyTransform) {
  const std::int32_t lengths[] = {1,    2,    3,     5,     17,
                                  100,  257,  1000,  2500,  4097,
                                  5000, 9997, 10000, 30000, 65536};
  const ConvolutionWay ways[] = {
      ConvolutionWay::kDirect, ConvolutionWay::kWhole, ConvolutionWay::kWrapped,
      ConvolutionWay::kMixed};
  for (const std::int32_t lenA : lengths) {
    for (const std::int32_t lenB : lengths) {
      if (lenA + lenB > kFftMaxPoints) continue;
      const std::int32_t full = lenA + lenB - 1;
      for (const std::int32_t count :
           {1, std::min(lenA, lenB), std::max(lenA, lenB), full}) {
        SCOPED_TRACE(testing::Message()
                     << lenA << " x " << lenB << " cut at " << count);
        ExpectHoldsWhatItTransforms(PlanConvolution(lenA, lenB, count), lenA,
                                    lenB, count);
        // A forced way is kept, or becomes the whole way.
        for (const ConvolutionWay way : ways) {
          const ConvolutionPlan plan =
              PlanConvolutionWay(way, lenA, lenB, count);
          ExpectHoldsWhatItTransforms(plan, lenA, lenB, count);
          EXPECT_TRUE(plan.way == way || plan.way == ConvolutionWay::kWhole);
        }
      }
    }
  }
}

// A run of `value` (9 or -9) over [low, high) and a ten of the same sign at
// high, which the walk meets first: a carry of 1 or -1 runs down the whole
// run.
void PutCarryRun(Values* values, std::size_t low, std::size_t high,
                 std::int32_t value) {
  for (std::size_t i = low; i < high; ++i) (*values)[i] = value;
  (*values)[high] = value + value / 9;
}

// Every carry walk this build has (the kernel sets share them), each run
// where the processor has what it was built for.
class CarryWalkTest : public testing::TestWithParam<FftCarryWalkEntry> {
 protected:
  void SetUp() override {
    if (!GetParam().processorRuns()) {
      GTEST_SKIP() << GetParam().name << " not available here";
    }
  }
};

// The walk's stretches start from guessed carries and run side by side as
// vector lanes, whose division is exact only for values of moderate size.
// Counts around the stretch and block sizes; random values small, large, at
// the edge of that size, just past it and far past it; values at both extremes
// of it, which drive the running value highest; nines throughout with a ten at
// the bottom, so a carry runs to the top past every stretch boundary and every
// guess is wrong, and the same negated; runs of nines of both signs on a
// background that stops carries, so some guesses are wrong and others
// right; and a pattern that flips the sign of the running value often.
TEST_P(CarryWalkTest, MatchesThePlainWalk) {
  std::mt19937 rng(7);
  std::vector<Values> inputs;
  for (std::int32_t count : {1, 2, 7, 511, 512, 513, 1023, 1024, 1025, 1279,
                             1280, 10000, 10239, 131071}) {
    for (std::int32_t magnitude :
         {9, 1000, 6553600, (1 << 23) - 1, 1 << 24, 1 << 30}) {
      std::uniform_int_distribution<std::int32_t> value(-magnitude, magnitude);
      Values v(count);
      for (std::int32_t& x : v) x = value(rng);
      inputs.push_back(v);
    }
  }
  inputs.emplace_back(10000, (1 << 23) - 1);
  inputs.emplace_back(10000, -(1 << 23));
  Values nines(10000, 9);
  nines.back() = 10;
  inputs.push_back(nines);
  for (std::int32_t& x : nines) x = -x;
  inputs.push_back(nines);
  Values runs(10000);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i] = static_cast<std::int32_t>(i % 5) - 2;
  }
  for (std::size_t low = 0; low + 200 < runs.size(); low += 197) {
    PutCarryRun(&runs, low, low + 20 + low % 150, low % 2 == 0 ? 9 : -9);
  }
  inputs.push_back(runs);
  Values flips(4096);
  for (std::size_t i = 0; i < flips.size(); ++i) {
    flips[i] = (i % 512 < 20) ? 45 : (i % 2 == 0 ? -5 : 5);
  }
  inputs.push_back(flips);

  for (const Values& values : inputs) {
    Digits out(values.size() + 1, 0x55);
    GetParam().walk(values.data(), static_cast<std::int32_t>(values.size()),
                    out.data());
    const Digits expected = PlainWalk(values);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()))
        << values.size() << " values from " << values.front();
    EXPECT_EQ(out.back(), 0x55) << "wrote past the count";
  }
}

INSTANTIATE_TEST_SUITE_P(KernelSets, EnginePathsTest,
                         testing::ValuesIn(KernelSetsOfThisBuild()),
                         KernelSetParamName);
INSTANTIATE_TEST_SUITE_P(
    Walks, CarryWalkTest, testing::ValuesIn(FftCarryWalkTable()),
    [](const testing::TestParamInfo<FftCarryWalkEntry>& info) {
      return std::string(info.param.name);
    });

}  // namespace
