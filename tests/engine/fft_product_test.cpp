// Products and squares of the transform engine against an independent
// oracle: exact 64-bit integer convolution, then the same carry walk and cut
// on those exact values. Every output byte, written or not, must match, with
// each kernel set this build and processor can run.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/fft_engine.h"
#include "platform/platform.h"
#include "tests/engine/kernel_set_test.h"
#include "tests/support/test_env.h"

namespace {

using Digits = std::vector<FftDigit>;

// Bytes the output buffers start with, so untouched positions show.
constexpr FftDigit kUntouched = 0x55;
// Largest transform size: lenA + lenB may reach it, not pass it.
constexpr std::int32_t kMaxPoints = 131072;

// ---- The oracle ---------------------------------------------------------

// c[k] = sum of a[i]*b[j] over i + j = k, directly, for the lenA + lenB - 1
// positions of the product (zeros when one string is empty).
std::vector<std::int64_t> ExactConvolution(const Digits& a, const Digits& b) {
  const std::size_t positions = a.size() + b.size();
  std::vector<std::int64_t> c(positions == 0 ? 0 : positions - 1, 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) c[i + j] += a[i] * b[j];
  }
  return c;
}

// The convolution of two strings of one repeated digit: d*d times the number
// of index pairs (i, j) with i + j = k.
// With `alternate`, the digits are d, -d, d, ... in both operands, so
// c[k] = (-1)^k times the same sum: as large, with a spectrum of the
// opposite end.
std::vector<std::int64_t> UniformConvolution(FftDigit d, std::int64_t lenA,
                                             std::int64_t lenB,
                                             bool alternate = false) {
  std::vector<std::int64_t> c(lenA + lenB - 1);
  for (std::int64_t k = 0; k < lenA + lenB - 1; ++k) {
    const std::int64_t pairs =
        std::min({k + 1, lenA, lenB, lenA + lenB - 1 - k});
    const std::int64_t sign = alternate && k % 2 != 0 ? -1 : 1;
    c[k] = sign * d * d * pairs;
  }
  return c;
}

Digits UniformDigits(FftDigit d, std::int32_t len, bool alternate) {
  Digits digits(len, d);
  if (alternate) {
    for (std::int32_t i = 1; i < len; i += 2) {
      digits[i] = static_cast<FftDigit>(-d);
    }
  }
  return digits;
}

// Writes the digits of c cut at maxOut into out: carry walk from the last kept
// position down to 0, carry truncated toward zero, final carry dropped.
void CarryWalk(const std::vector<std::int64_t>& c, std::int32_t maxOut,
               Digits* out) {
  const std::int64_t count =
      std::min<std::int64_t>(static_cast<std::int64_t>(c.size()), maxOut);
  std::int64_t carry = 0;
  for (std::int64_t i = count - 1; i >= 0; --i) {
    const std::int64_t v = c[i] + carry;
    carry = v / 10;
    (*out)[i] = static_cast<FftDigit>(v - 10 * carry);
  }
}

// The oracle's output buffer of `size` bytes for the product a*b.
Digits OracleProduct(const Digits& a, const Digits& b, std::int32_t maxOut,
                     std::size_t size) {
  Digits out(size, kUntouched);
  CarryWalk(ExactConvolution(a, b), maxOut, &out);
  return out;
}

// ---- Helpers ------------------------------------------------------------

Digits RandomDigits(std::mt19937* rng, std::size_t len) {
  std::uniform_int_distribution<int> digit(-10, 10);
  Digits d(len);
  for (FftDigit& x : d) x = static_cast<FftDigit>(digit(*rng));
  return d;
}

// Full output length of a product, and a buffer big enough to see past it.
std::int32_t FullCount(std::size_t lenA, std::size_t lenB) {
  return static_cast<std::int32_t>(lenA + lenB) - 1;
}
std::size_t BufferFor(std::size_t lenA, std::size_t lenB) {
  return lenA + lenB + 8;
}

Digits EngineProduct(const Digits& a, const Digits& b, std::int32_t maxOut,
                     std::size_t size) {
  Digits out(size, kUntouched);
  EXPECT_TRUE(MulUseFFT(a.data(), static_cast<std::int32_t>(a.size()), b.data(),
                        static_cast<std::int32_t>(b.size()), out.data(),
                        maxOut));
  return out;
}

Digits EngineSquare(const Digits& a, std::int32_t maxOut, std::size_t size) {
  Digits out(size, kUntouched);
  EXPECT_TRUE(SquareUseFFT(a.data(), static_cast<std::int32_t>(a.size()),
                           out.data(), maxOut));
  return out;
}

// Each test runs once per kernel set; a set the build or the processor lacks
// is skipped.
using FftProductTest = KernelSetTest;

// ---- Tests --------------------------------------------------------------

// Hand-worked products pin down what the oracle (and the engine) must mean.
TEST_P(FftProductTest, WorkedExamples) {
  struct Case {
    Digits a, b;
    std::int32_t maxOut;
    Digits expected;  // the whole 4-byte buffer afterwards
  };
  const Case cases[] = {
      // 81: the 8 carried out of position 0 is dropped.
      {{9}, {9}, 5, {1, kUntouched, kUntouched, kUntouched}},
      // 09 * 09 = 0081.
      {{0, 9}, {0, 9}, 5, {0, 8, 1, kUntouched}},
      // -3 * 4 = -12: carries truncate toward zero, signs stay.
      {{0, -3}, {0, 4}, 5, {0, -1, -2, kUntouched}},
      // 19 * 19 cut to two positions: the values (1, 18, 81) lose the 81,
      // and the walk over (1, 18) alone gives 2, 8.
      {{1, 9}, {1, 9}, 2, {2, 8, kUntouched, kUntouched}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OracleProduct(c.a, c.b, c.maxOut, 4), c.expected);
    EXPECT_EQ(EngineProduct(c.a, c.b, c.maxOut, 4), c.expected);
  }
}

TEST_P(FftProductTest, AllShortLengthPairsMatchTheOracle) {
  std::mt19937 rng(20240611);
  for (std::size_t lenA = 0; lenA <= 40; ++lenA) {
    for (std::size_t lenB = 0; lenB <= 40; ++lenB) {
      const Digits a = RandomDigits(&rng, lenA);
      const Digits b = RandomDigits(&rng, lenB);
      const std::size_t size = BufferFor(lenA, lenB);
      ASSERT_EQ(EngineProduct(a, b, INT32_MAX, size),
                OracleProduct(a, b, INT32_MAX, size))
          << lenA << " x " << lenB;
    }
  }
}

TEST_P(FftProductTest, RandomLongPairsMatchTheOracle) {
  std::mt19937 rng(77);
  std::uniform_int_distribution<std::size_t> length(1, 4000);
  for (int trial = 0; trial < 12; ++trial) {
    const std::size_t lenA = length(rng), lenB = length(rng);
    const Digits a = RandomDigits(&rng, lenA);
    const Digits b = RandomDigits(&rng, lenB);
    // Every other trial cuts somewhere inside the product.
    const std::int32_t maxOut =
        trial % 2 == 0 ? FullCount(lenA, lenB)
                       : static_cast<std::int32_t>(rng() % (lenA + lenB));
    const std::size_t size = BufferFor(lenA, lenB);
    ASSERT_EQ(EngineProduct(a, b, maxOut, size),
              OracleProduct(a, b, maxOut, size))
        << lenA << " x " << lenB << " cut at " << maxOut;
  }
}

TEST_P(FftProductTest, CutsAtMaxOut) {
  std::mt19937 rng(5);
  const Digits a = RandomDigits(&rng, 300), b = RandomDigits(&rng, 257);
  const std::int32_t count = FullCount(a.size(), b.size());
  const std::size_t size = BufferFor(a.size(), b.size());
  for (std::int32_t maxOut :
       {INT32_MIN, -1, 0, 1, 5, count - 1, count, count + 7}) {
    EXPECT_EQ(EngineProduct(a, b, maxOut, size),
              OracleProduct(a, b, maxOut, size))
        << "maxOut " << maxOut;
    EXPECT_EQ(EngineSquare(a, maxOut, size), OracleProduct(a, a, maxOut, size))
        << "square, maxOut " << maxOut;
  }
}

TEST_P(FftProductTest, OutputMayBeEitherInput) {
  std::mt19937 rng(11);
  const Digits a = RandomDigits(&rng, 1500), b = RandomDigits(&rng, 900);
  const std::int32_t count = FullCount(a.size(), b.size());
  const std::size_t size = BufferFor(a.size(), b.size());

  Digits intoA(size, kUntouched);
  std::copy(a.begin(), a.end(), intoA.begin());
  ASSERT_TRUE(
      MulUseFFT(intoA.data(), 1500, b.data(), 900, intoA.data(), count));
  Digits expected = OracleProduct(a, b, count, size);
  EXPECT_TRUE(
      std::equal(expected.begin(), expected.begin() + count, intoA.begin()));

  Digits intoB(size, kUntouched);
  std::copy(b.begin(), b.end(), intoB.begin());
  ASSERT_TRUE(
      MulUseFFT(a.data(), 1500, intoB.data(), 900, intoB.data(), count));
  EXPECT_TRUE(
      std::equal(expected.begin(), expected.begin() + count, intoB.begin()));

  Digits square(2 * a.size(), kUntouched);
  std::copy(a.begin(), a.end(), square.begin());
  ASSERT_TRUE(SquareUseFFT(square.data(), 1500, square.data(), 2999));
  expected = OracleProduct(a, a, 2999, square.size());
  EXPECT_TRUE(
      std::equal(expected.begin(), expected.begin() + 2999, square.begin()));
}

// The engine keeps the spectra of two products' first operands and reuses
// them for an operand with the same digits at the same size. A run of
// products in which one operand comes back, in either place, between others
// that differ from it in one digit, in length, in size, by a square in
// between, or by a change of kernel set, and in which a second one comes and
// goes beside it, must each match the oracle.
TEST_P(FftProductTest, RepeatedOperandsMatchTheOracle) {
  std::mt19937 rng(31);
  const Digits d = RandomDigits(&rng, 3000);
  const Digits n = RandomDigits(&rng, 3000), e = RandomDigits(&rng, 3000);
  Digits oneDigitOff = d;
  oneDigitOff[1234] = static_cast<FftDigit>(oneDigitOff[1234] == 9 ? 8 : 9);
  const Digits shorter(d.begin(), d.end() - 1);
  const Digits x = RandomDigits(&rng, 2997), y = RandomDigits(&rng, 2997);
  struct Step {
    const Digits* a;
    const Digits* b;
    std::int32_t maxOut;
    bool switchSet;  // d times x with the portable set first, then back
    const char* what;
  };
  const Step steps[] = {
      {&d, &x, 3000, false, "d first, cut"},
      {&d, &y, 3000, false, "d again"},
      {&x, &d, 3000, false, "d second"},
      {&oneDigitOff, &y, 3000, false, "one digit off"},
      {&d, &x, 3000, false, "d back"},
      {&shorter, &x, 3000, false, "one digit shorter"},
      {&d, &y, 5996, false, "d at the full product's size"},
      {&d, &x, 3000, false, "d cut again"},
      {&n, &x, 3000, false, "n kept beside d"},
      {&d, &y, 3000, false, "d beside n"},
      {&y, &n, 3000, false, "n second"},
      {&e, &x, 3000, false, "e in place of d, used longer ago"},
      {&n, &y, 3000, false, "n kept through e"},
      {&d, &x, 3000, false, "d back after e replaced it"},
      {&d, &y, 3000, true, "d after the kernel set changed"},
  };
  for (const Step& step : steps) {
    if (step.switchSet) {
      EXPECT_EQ(FftUseKernelSet(FftKernelSet::kPortable),
                FftKernelSet::kPortable);
      ASSERT_EQ(EngineProduct(d, x, 3000, 6000),
                OracleProduct(d, x, 3000, 6000));
      EXPECT_EQ(FftUseKernelSet(GetParam()), GetParam());
    }
    const std::size_t size = BufferFor(step.a->size(), step.b->size());
    ASSERT_EQ(EngineProduct(*step.a, *step.b, step.maxOut, size),
              OracleProduct(*step.a, *step.b, step.maxOut, size))
        << step.what;
    // A square between two products leaves what was kept alone.
    const Digits square = EngineSquare(x, 3000, 6000);
    ASSERT_EQ(square, OracleProduct(x, x, 3000, 6000)) << step.what;
  }
  // As the long multiplication calls it: the first operand's own buffer
  // takes the product, and the next call brings the same digits back.
  Digits buffer(6000, kUntouched);
  for (int round = 0; round < 3; ++round) {
    std::copy(d.begin(), d.end(), buffer.begin());
    ASSERT_TRUE(
        MulUseFFT(buffer.data(), 3000, x.data(), 2997, buffer.data(), 3000));
    const Digits expected = OracleProduct(d, x, 3000, 3000);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()))
        << "round " << round;
  }
}

// The engine keeps the last square's operand and result and copies the
// result for a square of the same digits at the same count and kernel set.
// Squares that come back, or differ from the kept one in one digit, in
// length or in count, or whose own operand the last one overwrote, must each
// match the oracle; a copied square reports the margin of the one it copies,
// and another kernel set computes its own.
TEST_P(FftProductTest, RepeatedSquaresMatchTheOracle) {
  std::mt19937 rng(37);
  const Digits s = RandomDigits(&rng, 3000);
  Digits oneDigitOff = s;
  oneDigitOff[2999] = static_cast<FftDigit>(oneDigitOff[2999] == 9 ? 8 : 9);
  const Digits shorter(s.begin(), s.end() - 1);
  auto square = [](const Digits& a, std::int32_t maxOut, const char* what) {
    ASSERT_EQ(EngineSquare(a, maxOut, 6000), OracleProduct(a, a, maxOut, 6000))
        << what;
  };
  square(s, 3000, "first");
  const double margin = FftLastRoundingMargin();
  square(s, 3000, "again");
  EXPECT_EQ(FftLastRoundingMargin(), margin);
  square(oneDigitOff, 3000, "last digit off");
  square(s, 3000, "back");
  square(s, 5999, "another count");
  square(shorter, 5999, "one digit shorter");
  square(s, 5999, "back at that count");
  EXPECT_EQ(FftUseKernelSet(FftKernelSet::kPortable), FftKernelSet::kPortable);
  square(s, 5999, "another kernel set");
  const double portableMargin = FftLastRoundingMargin();
  square(shorter, 5999, "another kernel set, one digit shorter");
  square(s, 5999, "another kernel set, back");
  EXPECT_EQ(FftLastRoundingMargin(), portableMargin);
  EXPECT_EQ(FftUseKernelSet(GetParam()), GetParam());
  // Squared in place twice over: the second square's operand is the first
  // one's result, in the kept operand's place.
  Digits buffer(6000, kUntouched);
  std::copy(s.begin(), s.end(), buffer.begin());
  for (int round = 0; round < 2; ++round) {
    const Digits before(buffer.begin(), buffer.begin() + 3000);
    const Digits expected = OracleProduct(before, before, 3000, 6000);
    ASSERT_TRUE(SquareUseFFT(buffer.data(), 3000, buffer.data(), 3000));
    ASSERT_TRUE(
        std::equal(expected.begin(), expected.begin() + 3000, buffer.begin()))
        << "round " << round;
  }
}

TEST_P(FftProductTest, SquareIsTheProductWithItself) {
  std::mt19937 rng(3);
  std::vector<std::size_t> lengths;
  for (std::size_t len = 0; len <= 40; ++len) lengths.push_back(len);
  for (std::size_t len : {255, 256, 257, 1000, 3001, 5000}) {
    lengths.push_back(len);
  }
  for (std::size_t len : lengths) {
    const Digits a = RandomDigits(&rng, len);
    const std::size_t size = BufferFor(len, len);
    const Digits square = EngineSquare(a, INT32_MAX, size);
    ASSERT_EQ(square, OracleProduct(a, a, INT32_MAX, size)) << "length " << len;
    ASSERT_EQ(square, EngineProduct(a, a, INT32_MAX, size)) << "length " << len;
  }
}

// Strings of nines and tens at the sizes the computation uses (mixed sizes
// among them) and at the largest transform: every digit matches, and the
// unrounded values stay far from their integers (reported as a test property
// and on stdout).
TEST_P(FftProductTest, NinesAndTensAtFullSizeStayExactWithMargin) {
  struct Case {
    const char* name;
    std::int32_t lenA;
    std::int32_t lenB;  // 0: a square of lenA digits
    std::int32_t maxOut;
  };
  const Case cases[] = {
      {"mul_10000_cut_10000", 10000, 10000, 10000},
      {"square_10000_cut_10000", 10000, 0, 10000},
      {"mul_10000_full", 10000, 10000, 19999},
      {"mul_5000_cut_5000", 5000, 5000, 5000},
      {"square_6000_full", 6000, 0, 11999},
      {"square_6400_cut_10000", 6400, 0, 10000},
      {"square_4600_full", 4600, 0, 9199},
      {"mul_9200_full", 9200, 9200, 18399},
      {"square_65536", 65536, 0, 131071},
      {"mul_65536_65536", 65536, 65536, 131071},
  };
  // The closed form stands in for the direct sum where that would take
  // billions of steps; on the 10000-digit case the two must agree.
  ASSERT_EQ(UniformConvolution(9, 10000, 10000),
            ExactConvolution(Digits(10000, 9), Digits(10000, 9)));

  // All nines, and all tens, the largest digit callers pass, also with
  // alternating signs.
  struct Pattern {
    FftDigit digit;
    bool alternate;
  };
  for (const Pattern pattern :
       {Pattern{9, false}, Pattern{10, false}, Pattern{10, true}}) {
    const FftDigit digit = pattern.digit;
    for (const Case& c : cases) {
      const std::string name =
          std::string(c.name) +
          (pattern.alternate ? "_of_alternating_" : "_of_") +
          std::to_string(static_cast<int>(digit));
      SCOPED_TRACE(name);
      const bool square = c.lenB == 0;
      const std::int32_t lenB = square ? c.lenA : c.lenB;
      const std::vector<std::int64_t> exact =
          UniformConvolution(digit, c.lenA, lenB, pattern.alternate);
      const std::size_t size = BufferFor(c.lenA, lenB);
      Digits expected(size, kUntouched);
      CarryWalk(exact, c.maxOut, &expected);

      const Digits a = UniformDigits(digit, c.lenA, pattern.alternate);
      const Digits b = UniformDigits(digit, lenB, pattern.alternate);
      const Digits out = square ? EngineSquare(a, c.maxOut, size)
                                : EngineProduct(a, b, c.maxOut, size);
      EXPECT_EQ(out, expected);

      const double margin = FftLastRoundingMargin();
      EXPECT_LT(margin, 1e-6);
      RecordProperty("margin_" + name, std::to_string(margin));
      std::printf("rounding margin %s (%s): %.3g\n", name.c_str(),
                  KernelSetName(GetParam()).c_str(), margin);
    }
  }
}

TEST_P(FftProductTest, TransformSizeLimit) {
  std::mt19937 rng(9);
  // lenA + lenB = 131072 is the largest accepted; an uneven split is cheap
  // enough for the direct oracle.
  const Digits longest = RandomDigits(&rng, kMaxPoints - 72);
  const Digits shortest = RandomDigits(&rng, 72);
  const std::size_t size = BufferFor(longest.size(), shortest.size());
  EXPECT_EQ(EngineProduct(longest, shortest, INT32_MAX, size),
            OracleProduct(longest, shortest, INT32_MAX, size));
  EXPECT_TRUE(Records().empty());

  // One more position is refused, and so is a square of 65537 digits.
  const Digits big(kMaxPoints, 9);
  Digits out(kMaxPoints, kUntouched);
  EXPECT_FALSE(MulUseFFT(big.data(), kMaxPoints - 72, big.data(), 73,
                         out.data(), kMaxPoints));
  EXPECT_FALSE(
      MulUseFFT(big.data(), kMaxPoints, big.data(), 1, out.data(), kMaxPoints));
  EXPECT_FALSE(
      SquareUseFFT(big.data(), kMaxPoints / 2 + 1, out.data(), kMaxPoints));
  EXPECT_EQ(out, Digits(kMaxPoints, kUntouched));
  const LogRecord tooBig =
      ErrorRecord(u"Error:FFT Size is too big in MulUseFFT");
  EXPECT_EQ(Records(), std::vector<LogRecord>(3, tooBig));
}

// A negative length is an empty string: it cannot let the other operand grow
// past the transform, and the output count keeps lenA + lenB - 1.
TEST_P(FftProductTest, NegativeLengthIsAnEmptyString) {
  const Digits big(kMaxPoints + 100, 9);
  Digits out(8, kUntouched);
  EXPECT_FALSE(
      MulUseFFT(big.data(), -100, big.data(), kMaxPoints + 100, out.data(), 8));
  EXPECT_EQ(out, Digits(8, kUntouched));
  EXPECT_EQ(Records().size(), 1u);

  EXPECT_TRUE(MulUseFFT(big.data(), -3, big.data(), 5, out.data(), 8));
  EXPECT_EQ(out, Digits({0, kUntouched, kUntouched, kUntouched, kUntouched,
                         kUntouched, kUntouched, kUntouched}));
  EXPECT_TRUE(SquareUseFFT(big.data(), -4, out.data(), 8));
  EXPECT_EQ(out[1], kUntouched);
}

INSTANTIATE_TEST_SUITE_P(KernelSets, FftProductTest,
                         testing::ValuesIn(KernelSetsOfThisBuild()),
                         KernelSetParamName);

}  // namespace
