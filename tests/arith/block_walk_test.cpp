// The block walk in stretches against the single walk, position by position,
// on blocks whose carries travel far enough to prove the stretches' guesses
// wrong.
#include "arith/block_walk.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

namespace {

using Values = std::array<int, kBlockDigits>;
using Digits = std::array<Digit, kBlockDigits>;

// The single walk, from position 0 up, truncating toward zero.
Digit PlainWalk(const Values& values, Digit carry, Digits* out) {
  for (std::uint32_t k = 0; k < kBlockDigits; ++k) {
    const int v = static_cast<Digit>(values[k] + carry);
    carry = static_cast<Digit>(v / 10);
    (*out)[k] = static_cast<Digit>(v - 10 * carry);
  }
  return carry;
}

// Every position `fill`, then `run` positions of `chain` from `at` up.
Values Chain(int fill, int chain, std::uint32_t at, std::uint32_t run) {
  Values values;
  values.fill(fill);
  for (std::uint32_t k = at; k < at + run && k < kBlockDigits; ++k) {
    values[k] = chain;
  }
  return values;
}

void ExpectSameAsPlainWalk(const Values& values, Digit carry,
                           const char* name) {
  Digits expected{};
  Digits actual{};
  const Digit expectedCarry = PlainWalk(values, carry, &expected);
  const Digit actualCarry = WalkBlock(
      [&values](std::uint32_t k) { return values[k]; }, carry, actual.data());
  EXPECT_EQ(actual, expected) << name << ", carry in " << int{carry};
  EXPECT_EQ(actualCarry, expectedCarry) << name << ", carry in " << int{carry};
}

TEST(BlockWalkTest, FarCarriesMatchTheSingleWalk) {
  struct Case {
    const char* name;
    Values values;
  };
  const Case cases[] = {
      {"nines all the way", Chain(9, 9, 0, 0)},
      {"minus nines all the way", Chain(-9, -9, 0, 0)},
      {"doubled fives", Chain(10, 10, 0, 0)},
      {"largest sums", Chain(20, 20, 0, 0)},
      {"largest differences", Chain(-20, -20, 0, 0)},
      // Runs that end just below, at and above a stretch's start, shorter
      // and longer than the positions a guess looks at.
      {"run of 7 into stretch 1", Chain(0, 9, 18, 7)},
      {"run of 8 into stretch 1", Chain(0, 9, 17, 8)},
      {"run of 9 into stretch 1", Chain(1, 9, 16, 9)},
      {"run over stretches 2 and 3", Chain(2, -9, 40, 45)},
      {"run from a carry that starts it", Chain(3, 9, 24, 30)},
  };
  for (const Case& c : cases) {
    for (const Digit carry : {-2, -1, 0, 1, 2}) {
      ExpectSameAsPlainWalk(c.values, carry, c.name);
    }
  }
}

TEST(BlockWalkTest, RandomBlocksMatchTheSingleWalk) {
  std::mt19937 random(12345);
  // Sums of two digits in -10..10, and sums biased toward 9 and 10 so that
  // carries chain.
  std::uniform_int_distribution<int> anySum(-20, 20);
  std::uniform_int_distribution<int> nearTen(8, 11);
  std::uniform_int_distribution<int> sign(0, 1);
  for (int round = 0; round < 2000; ++round) {
    Values values;
    for (int& v : values) {
      v = round % 2 == 0 ? anySum(random)
                         : (sign(random) != 0 ? 1 : -1) * nearTen(random);
    }
    const auto carry = static_cast<Digit>(round % 5 - 2);
    ExpectSameAsPlainWalk(values, carry, "random block");
    if (HasFailure()) return;
  }
}

}  // namespace
