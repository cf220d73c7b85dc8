// Long multiplication, squaring and division on the common fixed-point scale:
// value cases, digit counts, exact oracles for random products, rational
// oracles for quotients, and refused operands.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "arith/normalize.h"
#include "engine/fft_engine.h"
#include "multiply_divide/divide_numbers.h"
#include "multiply_divide/multiply_numbers.h"
#include "storage/digit_reversal.h"
#include "storage/digit_transfer.h"
#include "tests/support/digit_numbers.h"
#include "tests/support/engine_frame_test.h"
#include "tests/support/test_env.h"

namespace {

using MultiplyDivideTest = EngineFrameTest;

// Position p weighs 10^(3-p), so the units digit stands at index 3: {0, 0, 0, 1, 5} is 1.5 and {5,
// 0, 0, 0} is 5000.
struct ProductCase {
  const char* name;
  Positions a;
  Positions b;  // empty for a square of a
  Positions expected;
};

// The expected digits keep every position the engine returns. For 0.5 x 0.5, indices 4 and 4 meet
// at convolution index 8 as 25, which carries 2 into index 7; dropping the three top positions
// leaves 2 and 5 at positions 4 and 5. Digits take the sign of the product, so -0.5 x 0.5 ends in
// -2, -5.
TEST_F(MultiplyDivideTest, ProductValueCases) {
  const ProductCase cases[] = {
      {"1 x 1", {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}},
      {"0.5 x 0.5", {0, 0, 0, 0, 5}, {0, 0, 0, 0, 5}, {0, 0, 0, 0, 2, 5}},
      {"0.5 squared", {0, 0, 0, 0, 5}, {}, {0, 0, 0, 0, 2, 5}},
      {"1.5 x 2.5", {0, 0, 0, 1, 5}, {0, 0, 0, 2, 5}, {0, 0, 0, 3, 7, 5}},
      {"5000 x 3 drops 10^4 silently",
       {5, 0, 0, 0},
       {0, 0, 0, 3},
       {5, 0, 0, 0}},
      {"-0.5 x 0.5", {0, 0, 0, 0, -5}, {0, 0, 0, 0, 5}, {0, 0, 0, 0, -2, -5}},
      {"1.2 squared", {0, 0, 0, 1, 2}, {}, {0, 0, 0, 1, 4, 4}},
  };
  for (const ProductCase& c : cases) {
    SCOPED_TRACE(c.name);
    LongNumber a = MakeNumber(c.a);
    LongNumber b = MakeNumber(c.b);
    const std::size_t before = Records().size();
    // An empty b selects the squaring routine; b is then a number without digits, and the check
    // that it is unchanged still holds.
    LongNumber product = c.b.empty() ? SquareNumber(a) : MultiplyNumbers(a, b);
    EXPECT_EQ(DigitsOf(product), c.expected);
    EXPECT_TRUE(product.InWorkingOrder());
    EXPECT_EQ(DigitsOf(a), c.a);
    EXPECT_EQ(DigitsOf(b), c.b);
    EXPECT_TRUE(RecordsSince(before).empty());
  }
}

// The count is min(ma + mb - 1, 10000) - 3. 5000 x 5000 gives 9999 positions, uncut, hence 9996;
// 5002 x 5002 gives 10003, cut to 10000, hence 9997; 2 x 2 gives 3, and dropping three leaves 0.
TEST_F(MultiplyDivideTest, ProductCountsFollowTheOperandCounts) {
  struct CountCase {
    std::uint32_t ma, mb, expected;
  };
  for (const CountCase c :
       {CountCase{6000, 6000, 9997}, CountCase{5002, 5002, 9997},
        CountCase{5000, 5000, 9996}, CountCase{4, 10000, 9997},
        CountCase{2, 2, 0}}) {
    LongNumber a = MakeNumber(RandomDigits(c.ma, c.ma));
    LongNumber b = MakeNumber(RandomDigits(c.mb, c.mb + 1));
    LongNumber product = MultiplyNumbers(a, b);
    EXPECT_EQ(product.Count(), c.expected) << c.ma << " x " << c.mb;
    ReleaseNumber(product);
    if (c.ma == c.mb) {
      LongNumber square = SquareNumber(a);
      EXPECT_EQ(square.Count(), c.expected) << c.ma << " squared";
    }
  }
}

// Multiplying a number by itself and squaring it are separate entry points, so their digits are
// compared directly, including the cut: 7000 + 7000 - 1 exceeds 10000.
TEST_F(MultiplyDivideTest, TheSameNumberAsBothOperandsEqualsItsSquare) {
  const Positions digits = RandomDigits(7000, 5);
  LongNumber a = MakeNumber(digits);
  LongNumber product = MultiplyNumbers(a, a);
  LongNumber square = SquareNumber(a);
  EXPECT_EQ(DigitsOf(product), DigitsOf(square));
  EXPECT_EQ(DigitsOf(a), digits);
}

// The engine's semantics applied to exact integers: convolution, the cut at
// 10000 positions, a carry walk from the last kept position truncating toward
// zero, then the three top positions dropped.
Positions ProductOracle(const Positions& a, const Positions& b) {
  // The operands need at least four positions in the product, or nothing is left after the three
  // dropped ones; both sizes being 0 would wrap this unsigned sum.
  const std::size_t full = a.size() + b.size() - 1;
  const std::size_t count = std::min<std::size_t>(full, 10000);
  std::vector<std::int64_t> convolution(count, 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == 0) continue;
    for (std::size_t j = 0; j < b.size() && i + j < count; ++j) {
      convolution[i + j] += std::int64_t{a[i]} * b[j];
    }
  }
  Positions digits(count);
  std::int64_t carry = 0;
  // The walk starts at the last kept position, so carries from positions beyond the cut are lost
  // on purpose. Division truncates toward zero: v = -25 gives carry -2 and digit -5, not -3 and 5.
  for (std::size_t k = count; k-- > 0;) {
    const std::int64_t v = convolution[k] + carry;
    carry = v / 10;
    digits[k] = static_cast<int>(v - 10 * carry);
  }
  // Units times units lands at index 3 + 3 = 6; dropping three positions brings it back to index
  // 3. The carry out of index 0 is discarded too.
  return Positions(digits.begin() + 3, digits.end());
}

TEST_F(MultiplyDivideTest, RandomProductsMatchTheConvolutionOracle) {
  std::mt19937 random(11);
  for (int round = 0; round < 6; ++round) {
    const auto ma = static_cast<std::uint32_t>(random() % 10000 + 1);
    // At least 4 positions here means that even a one-position a yields a product of one digit.
    // The range reaches 10003, so the length is clamped to 10000 below.
    const auto mb = static_cast<std::uint32_t>(random() % 10000 + 4);
    const Positions da = RandomDigits(ma, random());
    const Positions db = RandomDigits(std::min(mb, 10000u), random());
    LongNumber a = MakeNumber(da);
    LongNumber b = MakeNumber(db);
    LongNumber product = MultiplyNumbers(a, b);
    const Positions got = DigitsOf(product);
    EXPECT_EQ(got, ProductOracle(da, db)) << ma << " x " << db.size();
    for (int d : got) ASSERT_LE(std::abs(d), 9);
  }
}

// With digits of one sign and values below 1, a product that fits in 10000
// engine positions equals the exact product of the two values.
TEST_F(MultiplyDivideTest, CompleteProductsEqualTheExactValue) {
  std::mt19937 random(12);
  for (const std::uint32_t length : {40u, 3000u, 5000u}) {
    Positions da(length), db(length);
    // Starting at position 4 leaves the integer digits 0, so both values are below 1, and so is
    // the product: nothing can be lost with the three top positions.
    for (std::uint32_t p = 4; p < length; ++p) {
      da[p] = static_cast<int>(random() % 10);
      db[p] = static_cast<int>(random() % 10);
    }
    LongNumber a = MakeNumber(da);
    LongNumber b = MakeNumber(db);
    LongNumber product = MultiplyNumbers(a, b);
    const Positions r = DigitsOf(product);
    // That is 2 * length - 1 convolution positions less three. The longest case makes 9999, just
    // within the 10000 kept.
    ASSERT_EQ(r.size(), 2 * length - 4);
    // r at position p has the weight of convolution index p + 3.
    std::vector<std::int64_t> difference(2 * length - 1, 0);
    for (std::size_t i = 0; i < length; ++i) {
      for (std::size_t j = 0; j < length; ++j) {
        difference[i + j] -= std::int64_t{da[i]} * db[j];
      }
    }
    // The entries need not cancel one by one, because r is already carried. For 0.5 x 0.5, index 8
    // holds 5 - 25 = -20 and index 7 holds 2; only carrying shows the sum to be zero.
    for (std::size_t p = 0; p < r.size(); ++p) difference[p + 3] += r[p];
    bool allZero;
    EXPECT_EQ(CarryOutOfValue(difference, &allZero), 0) << length;
    EXPECT_TRUE(allZero) << length;
  }
}

TEST_F(MultiplyDivideTest, RefusedOperandsGiveAnEmptyNumber) {
  LongNumber one1 = MakeNumber({0});
  LongNumber two = MakeNumber({0, 0});
  LongNumber one = MakeNumber({0, 0, 0, 1});
  LongNumber reversed = MakeNumber({0, 0, 0, 1});
  ASSERT_TRUE(ReverseDigits(reversed));
  std::optional<AllLargeSlotsTaken> fill;
  fill.emplace();
  // Made while every large slot is taken, so its digits go to a file. The slots are freed again
  // before the products, so a refusal comes from the operand and not from a lack of slots.
  LongNumber inFile = MakeNumber({0, 0, 0, 2});
  fill.reset();
  // Each unsuitable operand is tried on both sides of a good one. The first pair is too short
  // instead: 1 + 2 - 1 = 2 positions.
  const LongNumber* refused[][2] = {{&one1, &two},
                                    {&one, &reversed},
                                    {&reversed, &one},
                                    {&inFile, &one},
                                    {&one, &inFile}};
  for (const auto& pair : refused) {
    LongNumber product = MultiplyNumbers(*pair[0], *pair[1]);
    EXPECT_EQ(product.Count(), 0u);
    EXPECT_EQ(ViewNumber(product).slot, nullptr);
  }
  for (const LongNumber* x : {&inFile, &one1, &reversed}) {
    LongNumber square = SquareNumber(*x);
    EXPECT_EQ(square.Count(), 0u);
    EXPECT_EQ(ViewNumber(square).slot, nullptr);
  }
  {
    // Here both operands are good, but the result finds no slot; it must come back empty and not
    // spill into a file.
    AllLargeSlotsTaken noSlotForTheResult;
    LongNumber product = MultiplyNumbers(one, one);
    EXPECT_EQ(product.Count(), 0u);
    EXPECT_EQ(ViewNumber(product).file, kInvalidFile);
  }
}

// ---- Division ----

// The first `places` fraction digits of p / q (0 < p/q < 10).
Positions ExactFraction(std::uint64_t p, std::uint64_t q, std::size_t places) {
  Positions digits;
  // Schoolbook long division: for 2 / 3 the remainder 2 becomes 20, giving digit 6 and remainder 2
  // again. The digits are truncated, never rounded, and remainder * 10 must fit 64 bits.
  std::uint64_t remainder = p % q;
  for (std::size_t k = 0; k < places; ++k) {
    remainder *= 10;
    digits.push_back(static_cast<int>(remainder / q));
    remainder %= q;
  }
  return digits;
}

// How many leading fraction digits of the normalised quotient agree with the
// exact p / q (the integer digits must agree too).
std::size_t RightFractionDigits(LongNumber& quotient, std::uint64_t p,
                                std::uint64_t q) {
  // Normalises the caller's number in place, so checks on the raw quotient have to come before
  // this call.
  EXPECT_TRUE(NormalizeNumber(quotient));
  const Positions digits = DigitsOf(quotient);
  const std::uint64_t whole = p / q;
  const Positions integer = {
      static_cast<int>(whole / 1000 % 10), static_cast<int>(whole / 100 % 10),
      static_cast<int>(whole / 10 % 10), static_cast<int>(whole % 10)};
  // A wrong integer part scores 0, however close the value: 0.999... for 1 / 1 has no right
  // digits. The size test also keeps digits.size() - 4 below from wrapping.
  if (digits.size() < 4 ||
      !std::equal(integer.begin(), integer.end(), digits.begin())) {
    return 0;
  }
  const Positions exact = ExactFraction(p, q, digits.size() - 4);
  std::size_t right = 0;
  while (right < exact.size() && digits[4 + right] == exact[right]) ++right;
  return right;
}

struct QuotientCase {
  const char* name;
  Positions n, d;
  // Must equal n / d, which nothing checks: 1 / 1.99 is entered as 100 / 199.
  std::uint64_t p, q;  // the exact quotient p / q
  // At most 9993, the 9997 positions of a quotient less four integer digits. The demand differs
  // widely by divisor, down to 140 for 1.99.
  std::size_t leastRightDigits;
};

TEST_F(MultiplyDivideTest, QuotientsAgainstExactRationals) {
  const QuotientCase cases[] = {
      {"1 / 1", {0, 0, 0, 1}, {0, 0, 0, 1}, 1, 1, 9993},
      {"1 / 4", {0, 0, 0, 1}, {0, 0, 0, 4}, 1, 4, 9993},
      {"1 / 0.5", {0, 0, 0, 1}, {0, 0, 0, 0, 5}, 2, 1, 9993},
      {"1 / 3", {0, 0, 0, 1}, {0, 0, 0, 3}, 1, 3, 9980},
      {"1 / 1.5", {0, 0, 0, 1}, {0, 0, 0, 1, 5}, 2, 3, 9800},
      {"1 / 1.99", {0, 0, 0, 1}, {0, 0, 0, 1, 9, 9}, 100, 199, 140},
  };
  for (const QuotientCase& c : cases) {
    LongNumber n = MakeNumber(c.n);
    LongNumber d = MakeNumber(c.d);
    LongNumber quotient = DivideNumbers(n, d);
    EXPECT_EQ(quotient.Count(), 9997u) << c.name;
    EXPECT_TRUE(quotient.InWorkingOrder());
    const std::size_t right = RightFractionDigits(quotient, c.p, c.q);
    std::cout << "[ quotient ] " << c.name << ": " << right
              << " right fraction digits\n";
    EXPECT_GE(right, c.leastRightDigits) << c.name;
    EXPECT_EQ(DigitsOf(n), c.n);
    EXPECT_EQ(DigitsOf(d), c.d);
  }
}

// Compared without normalising, so the raw digits must already be 1 at position 3 and 0 elsewhere.
// The same object serves as both operands.
TEST_F(MultiplyDivideTest, OneDividedByOneIsExactlyOne) {
  LongNumber one = MakeNumber({0, 0, 0, 1});
  LongNumber quotient = DivideNumbers(one, one);
  EXPECT_EQ(DigitsOf(quotient), Sparse(9997, {{3, 1}}));
}

// The divisors are an empty number, 3 at position 150, 1 at position 7 (0.0001) and a stored zero.
// Each refusal is silent: an empty result without a slot, and no log record.
TEST_F(MultiplyDivideTest, DivisorsWithoutAUsableLeadingDigitAreRefused) {
  LongNumber one = MakeNumber({0, 0, 0, 1});
  const Positions divisors[] = {
      {}, Sparse(200, {{150, 3}}), Sparse(10, {{7, 1}}), Sparse(4, {})};
  for (const Positions& digits : divisors) {
    LongNumber d = MakeNumber(digits);
    const std::size_t before = Records().size();
    LongNumber quotient = DivideNumbers(one, d);
    EXPECT_EQ(quotient.Count(), 0u);
    EXPECT_EQ(ViewNumber(quotient).slot, nullptr);
    EXPECT_TRUE(RecordsSince(before).empty());
  }
}

}  // namespace
