// Halving and doubling: value cases in a slot and in a file, and random
// operands against the exact value oracle.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "arith/halve_double.h"
#include "tests/support/digit_numbers.h"
#include "tests/support/test_env.h"

namespace {

struct UnaryCase {
  const char* name;
  bool halve;
  Positions x;
  Positions expected;
};

using HalveDoubleTest = FrameTest;

TEST_F(HalveDoubleTest, ValueCasesInASlotAndInAFile) {
  const UnaryCase cases[] = {
      {"half of 1", true, Sparse(4, {{3, 1}}), Sparse(100, {{4, 5}})},
      {"half of -1", true, Sparse(4, {{3, -1}}), Sparse(100, {{4, -5}})},
      {"the last remainder is dropped", true, Sparse(100, {{99, 1}}),
       Sparse(100, {})},
      {"a remainder crosses into the next block", true, Sparse(200, {{99, 1}}),
       Sparse(200, {{100, 5}})},
      {"count 150 gives 200 digits", true, Sparse(150, {{3, 3}, {149, 8}}),
       Sparse(200, {{3, 1}, {4, 5}, {149, 4}})},
      {"half of an empty number", true, {}, {}},
      {"double 5 carries", false, Sparse(4, {{3, 5}}), Sparse(100, {{2, 1}})},
      {"a carry out of position 0 is dropped silently", false,
       Sparse(4, {{0, 5}}), Sparse(100, {})},
      {"double -7", false, Sparse(5, {{4, -7}}),
       Sparse(100, {{3, -1}, {4, -4}})},
      {"double a digit of 10", false, Sparse(5, {{4, 10}}),
       Sparse(100, {{3, 2}})},
      {"a carry crosses into the next block", false, Sparse(101, {{100, 6}}),
       Sparse(200, {{99, 1}, {100, 2}})},
      {"double an empty number", false, {}, {}},
  };
  for (const UnaryCase& c : cases) {
    // The result in a file, and the operand in a file, read block by block.
    for (const bool inFile : {false, true}) {
      for (const bool operandInFile : {false, true}) {
        if (inFile && operandInFile) continue;
        SCOPED_TRACE(std::string(c.name) + (inFile ? " (file)"
                                            : operandInFile
                                                ? " (operand in a file)"
                                                : " (slot)"));
        std::optional<AllLargeSlotsTaken> fill;
        if (operandInFile) fill.emplace();
        LongNumber x = MakeNumber(c.x);
        fill.reset();
        const std::size_t before = Records().size();
        LongNumber result;
        {
          if (inFile) fill.emplace();
          result = c.halve ? HalveNumber(x) : DoubleNumber(x);
          fill.reset();
        }
        EXPECT_TRUE(result.InWorkingOrder());
        EXPECT_EQ(DigitsOf(result), c.expected);
        EXPECT_EQ(DigitsOf(x), c.x) << "operand changed";
        // In a file only the pool's own record may appear, and for an empty
        // result the copy from a working number that never got a file.
        for (const LogRecord& record : RecordsSince(before)) {
          const bool emptyCopy =
              c.expected.empty() && record.message == u"Copy file fail 1";
          EXPECT_TRUE(inFile) << Utf8(record.message);
          EXPECT_TRUE(record.message == u"LocalAlloc() function fail 2" ||
                      emptyCopy)
              << Utf8(record.message);
        }
      }
    }
  }
}

// 2 * half(x) differs from x by at most one unit of the last position;
// double(x) equals 2x up to a dropped carry out of position 0.
TEST_F(HalveDoubleTest, RandomOperandsMatchTheExactValue) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    const std::uint32_t n = (seed * 7919u) % 10001u;
    const Positions dx = RandomDigits(n, seed);
    LongNumber x = MakeNumber(dx);
    LongNumber half = HalveNumber(x);
    LongNumber twice = DoubleNumber(x);
    const Positions h = DigitsOf(half);
    const Positions t = DigitsOf(twice);
    const std::size_t length = (n + 99) / 100 * 100;
    ASSERT_EQ(h.size(), length);
    ASSERT_EQ(t.size(), length);
    std::vector<std::int64_t> halfError(length), doubleError(length);
    for (std::size_t p = 0; p < length; ++p) {
      const int d = p < n ? dx[p] : 0;
      ASSERT_LE(std::abs(h[p]), 9);
      ASSERT_LE(std::abs(t[p]), 9);
      halfError[p] = 2 * h[p] - d;
      doubleError[p] = t[p] - 2 * d;
    }
    EXPECT_TRUE(ValueWithinUnits(halfError, -1, 1)) << "seed " << seed;
    bool allZero;
    const std::int64_t carry = CarryOutOfValue(doubleError, &allZero);
    EXPECT_TRUE(allZero) << "seed " << seed;
    EXPECT_LE(std::abs(carry), 1);
  }
}

// Halving digit by digit as the block walk defines it: from position 0 down,
// v = 10r + d, the half trunc(v/2), the remainder v - 2 trunc(v/2); positions
// up to the next whole block read as zeros.
Positions PlainHalves(const Positions& x) {
  Positions halves((x.size() + 99) / 100 * 100, 0);
  int remainder = 0;
  for (std::size_t p = 0; p < halves.size(); ++p) {
    const int v = 10 * remainder + (p < x.size() ? x[p] : 0);
    halves[p] = v / 2;
    remainder = v - 2 * halves[p];
  }
  return halves;
}

// Every digit of a half is the block walk's: random signed digits, runs of odd
// digits of every length around the lengths the halving run scans at once
// (and far beyond), odd digits of alternating sign, and digits of 10 and
// beyond, in numbers of whole and part blocks.
TEST_F(HalveDoubleTest, HalvesAreThoseOfTheWalkDigitByDigit) {
  struct Case {
    const char* name;
    Positions x;
  };
  std::vector<Case> cases = {
      {"random digits", RandomDigits(10000, 5)},
      {"random digits, part of a block", RandomDigits(9999, 6)},
      {"nines", Positions(10000, 9)},
      {"minus sevens", Positions(3150, -7)},
      {"tens and minus tens", Sparse(500, {{0, 10}, {7, -10}, {499, 10}})},
      {"digits beyond ten", Sparse(300, {{3, 11}, {4, -13}, {200, 1}})},
  };
  for (const std::uint32_t run : {31u, 32u, 33u, 63u, 64u, 65u, 129u}) {
    Positions x = RandomDigits(4000, run);
    // An odd run whose sign flips on its way down, after an even digit.
    x[1000] = 2;
    for (std::uint32_t k = 0; k < run; ++k) {
      x[1001 + k] = (k % 3 == 0 ? -1 : 1) * (2 * static_cast<int>(k % 5) + 1);
    }
    cases.push_back({"a long run of odd digits", x});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.x.size()));
    LongNumber x = MakeNumber(c.x);
    LongNumber half = HalveNumber(x);
    EXPECT_EQ(DigitsOf(half), PlainHalves(c.x));
    EXPECT_EQ(DigitsOf(x), c.x) << "operand changed";
  }
}

}  // namespace
