// The sign probes and the normalisation of signed digits, in a slot and in a
// file (without a scratch buffer: multiply_divide/missing_scratch_test.cpp).
#include <gtest/gtest.h>

#include <optional>

#include "arith/normalize.h"
#include "arith/sign_probes.h"
#include "storage/digit_reversal.h"
#include "storage/digit_transfer.h"
#include "tests/support/digit_numbers.h"
#include "tests/support/test_env.h"

namespace {

using SignNormalizeTest = FrameTest;

// Tables of signed-digit numbers drive the probes and the normalisation, each number built once
// for a slot and once for a file, with the same result expected from both. Position 3 holds the
// units, so {0, 0, 0, 3, -5} means 3 - 0.5 = 2.5. Two further tests pass in reversed numbers,
// which both calls must accept with success but without working on their digits.
struct ProbeCase {
  const char* name;
  Positions x;
  Digit digit;
  // kNoLeadingDigit, paired with digit 0, means the first block is all zeros; the number itself
  // may still be non-zero.
  std::uint32_t position;
  NumberSign sign;
};

TEST_F(SignNormalizeTest, ProbesFindTheLeadingDigitOfTheFirstBlock) {
  const ProbeCase cases[] = {
      {"empty", {}, 0, kNoLeadingDigit, NumberSign::kNotNegative},
      {"0.5", Sparse(5, {{4, 5}}), 5, 4, NumberSign::kNotNegative},
      {"-3 at position 10", Sparse(20, {{10, -3}, {12, 9}}), -3, 10,
       NumberSign::kNegative},
      {"3 then negatives", Sparse(20, {{2, 3}, {3, -9}}), 3, 2,
       NumberSign::kNotNegative},
      {"a 10 at position 4", Sparse(5, {{4, 10}}), 10, 4,
       NumberSign::kNotNegative},
      {"first non-zero at 150", Sparse(200, {{150, -1}}), 0, kNoLeadingDigit,
       NumberSign::kNotNegative},
  };
  for (const ProbeCase& c : cases) {
    for (const bool inFile : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (inFile ? " (file)" : " (slot)"));
      // Must precede x: the large slots have to be taken before MakeNumber runs for the number to
      // go to a file, and they stay taken until x is destroyed.
      std::optional<AllLargeSlotsTaken> fill;
      if (inFile) fill.emplace();
      LongNumber x = MakeNumber(c.x);
      Digit digit = 0;
      std::uint32_t position = 0;
      // Seeding this with an expected sign would let a probe that writes nothing pass.
      auto sign = static_cast<NumberSign>(7);
      EXPECT_TRUE(ProbeTopDigit(x, &digit, &position));
      EXPECT_TRUE(ProbeSign(x, &sign));
      EXPECT_EQ(digit, c.digit);
      EXPECT_EQ(position, c.position);
      EXPECT_EQ(sign, c.sign);
    }
  }
}

TEST_F(SignNormalizeTest, ProbeTopDigitDoesNotReadANumberStoredTheOtherWay) {
  LongNumber x = MakeNumber(Sparse(5, {{4, 5}}));
  ASSERT_TRUE(ReverseDigits(x));
  Digit digit = 0;
  std::uint32_t position = 0;
  EXPECT_TRUE(ProbeTopDigit(x, &digit, &position));
  // The stored 5 at position 4 must not show up; the probe reports digit 1 at position 1 instead.
  EXPECT_EQ(digit, 1);
  EXPECT_EQ(position, 1u);
}

struct NormalizeCase {
  const char* name;
  Positions x;
  Positions expected;
};

TEST_F(SignNormalizeTest, NormalizeBringsEveryDigitIntoZeroToNine) {
  // The -1 at position 150 becomes 9 and borrows from 149, and so on up to position 0, where the
  // last borrow is dropped. Positions 0 to 150 end as 9 and the rest stay 0.
  Positions allNines(200, 9);
  for (std::uint32_t p = 151; p < 200; ++p) allNines[p] = 0;
  const NormalizeCase cases[] = {
      {"2.5 in signed digits", {0, 0, 0, 3, -5}, {0, 0, 0, 2, 5}},
      {"each position floors", {0, 0, 0, 0, 2, -1}, {0, 0, 0, 0, 1, 9}},
      {"-2.5 becomes its magnitude", {0, 0, 0, -3, 5}, {0, 0, 0, 2, 5}},
      {"a borrow crosses a block boundary", Sparse(101, {{99, 1}, {100, -1}}),
       Sparse(101, {{100, 9}})},
      {"ordinary digits stay",
       {0, 0, 0, 3, 1, 4, 1, 5, 9},
       {0, 0, 0, 3, 1, 4, 1, 5, 9}},
      {"empty", {}, {}},
      // The sign comes from the first block only: a negative number whose
      // first block is all zeros turns into its ten's complement.
      {"negative beyond the first block", Sparse(200, {{150, -1}}), allNines},
      {"a digit of 10 carries", Sparse(5, {{3, 1}, {4, 10}}),
       Sparse(5, {{3, 2}})},
  };
  for (const NormalizeCase& c : cases) {
    for (const bool inFile : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (inFile ? " (file)" : " (slot)"));
      std::optional<AllLargeSlotsTaken> fill;
      if (inFile) fill.emplace();
      LongNumber x = MakeNumber(c.x);
      // Counted after MakeNumber, so only records added by NormalizeNumber would show.
      const std::size_t before = Records().size();
      EXPECT_TRUE(NormalizeNumber(x));
      EXPECT_EQ(DigitsOf(x), c.expected);
      EXPECT_TRUE(x.InWorkingOrder());
      EXPECT_EQ(Records().size(), before);
    }
  }
}

TEST_F(SignNormalizeTest, NormalizeLeavesANumberStoredTheOtherWayAlone) {
  LongNumber x = MakeNumber({0, 0, 0, 3, -5});
  ASSERT_TRUE(ReverseDigits(x));
  EXPECT_TRUE(NormalizeNumber(x));
  // Reversing again restores working order for the comparison; the surviving -5 proves nothing was
  // normalised, which would have given 2, 5.
  ASSERT_TRUE(ReverseDigits(x));
  EXPECT_EQ(DigitsOf(x), (Positions{0, 0, 0, 3, -5}));
}

}  // namespace
