// The block walk in stretches, the walk in vector passes and the run walk
// against the single walk, position by position, and against the exact value
// of the block, on blocks whose carries travel far enough to prove the
// stretches' and the run's guesses wrong and to outlast the vector passes;
// and the run walk over whole numbers' lanes.
#include "arith/block_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "arith/block_size.h"
#include "arith/carry_propagation.h"
#include "arith/run_walk.h"
#include "tests/support/digit_numbers.h"

namespace {

using Values = std::array<int, kBlockDigits>;
using Digits = std::array<Digit, kBlockDigits>;

// The single walk, from position 0 up, truncating toward zero.
Digit PlainWalk(const int* values, std::uint32_t count, Digit carry,
                Digit* out) {
  for (std::uint32_t k = 0; k < count; ++k) {
    const int v = static_cast<Digit>(values[k] + carry);
    carry = static_cast<Digit>(v / 10);
    out[k] = static_cast<Digit>(v - 10 * carry);
  }
  return carry;
}

// The run walk over the values with the carry in: true, with the digits and
// the carry out, when it takes them.
bool RunWalkOf(const int* values, std::uint32_t count, Digit carry, Digit* out,
               Digit* carryOut) {
  // The scratch of a run is larger than a test's stack should carry.
  const auto run = std::make_unique<RunWalk>();
  for (std::uint32_t k = 0; k < count; ++k) {
    RunValues(*run)[k] = static_cast<Digit>(values[k]);
  }
  if (!WalkRun(*run, count, carry, carryOut)) return false;
  std::copy_n(run->digits.begin(), count, out);
  return true;
}

// True when the run walk must take the values: all within its bounds.
bool RunTakes(const int* values, std::uint32_t count, Digit carry) {
  if (std::abs(int{carry}) > kLaneCarryBound) return false;
  for (std::uint32_t k = 0; k < count; ++k) {
    if (std::abs(int{static_cast<Digit>(values[k])}) > kLaneValueBound) {
      return false;
    }
  }
  return true;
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

// Exact oracle: digits out and carry out of a walk over values with carry
// in must keep the block's value, sum(out[k] 10^k) + carryOut 10^100 =
// sum(values[k] 10^k) + carryIn, with every digit in -9..9. Only for values
// the walk does not wrap (|v| well inside a byte).
// Positions alternate between even and odd.
Values Alternating(int even, int odd) {
  Values values;
  for (std::uint32_t k = 0; k < kBlockDigits; ++k) {
    values[k] = k % 2 == 0 ? even : odd;
  }
  return values;
}

void ExpectValueKept(const Values& values, Digit carryIn, const Digits& out,
                     Digit carryOut, const char* name) {
  // Position 0 of the oracle's array is the most significant: index k of the
  // block is position 99 - k.
  std::vector<std::int64_t> difference(kBlockDigits);
  for (std::uint32_t k = 0; k < kBlockDigits; ++k) {
    EXPECT_LE(std::abs(int{out[k]}), 9) << name << ", index " << k;
    difference[kBlockDigits - 1 - k] = out[k] - values[k];
  }
  difference[kBlockDigits - 1] -= carryIn;
  bool allZero = false;
  EXPECT_EQ(CarryOutOfValue(difference, &allZero), -carryOut) << name;
  EXPECT_TRUE(allZero) << name << ", carry in " << int{carryIn};
}

void ExpectSameAsPlainWalk(const Values& values, Digit carry,
                           const char* name) {
  Digits expected{};
  const Digit expectedCarry =
      PlainWalk(values.data(), kBlockDigits, carry, expected.data());

  Digits inStretches{};
  const Digit stretchesCarry =
      WalkBlock([&values](std::uint32_t k) { return values[k]; }, carry,
                inStretches.data());
  EXPECT_EQ(inStretches, expected) << name << ", carry in " << int{carry};
  EXPECT_EQ(stretchesCarry, expectedCarry)
      << name << ", carry in " << int{carry};

  WalkLanes lanes{};
  for (std::uint32_t k = 0; k < kBlockDigits; ++k) {
    lanes[k] = static_cast<Digit>(values[k]);
  }
  Digits inLanes{};
  const Digit lanesCarry = WalkLanesBlock(lanes, carry, inLanes.data());
  EXPECT_EQ(inLanes, expected) << name << " (lanes), carry in " << int{carry};
  EXPECT_EQ(lanesCarry, expectedCarry)
      << name << " (lanes), carry in " << int{carry};

  Digits inRun{};
  Digit runCarry = 0;
  const bool ran =
      RunWalkOf(values.data(), kBlockDigits, carry, inRun.data(), &runCarry);
  EXPECT_EQ(ran, RunTakes(values.data(), kBlockDigits, carry))
      << name << " (run), carry in " << int{carry};
  if (ran) {
    EXPECT_EQ(inRun, expected) << name << " (run), carry in " << int{carry};
    EXPECT_EQ(runCarry, expectedCarry)
        << name << " (run), carry in " << int{carry};
  }

  bool wraps = false;
  for (const int v : values) wraps = wraps || std::abs(v) > 100;
  if (!wraps) ExpectValueKept(values, carry, inLanes, lanesCarry, name);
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
      // Runs longer than the vector passes follow, alone and ending where a
      // second run starts.
      {"run of 5 from index 0", Chain(0, 9, 0, 5)},
      {"run of 6 from index 0", Chain(0, -9, 0, 6)},
      {"run of 7 from index 0", Chain(0, 9, 0, 7)},
      {"run of 6 from index 94", Chain(10, 9, 94, 6)},
      {"run of 99 from index 1", Chain(3, 9, 1, 99)},
      {"minus nines over ones", Chain(1, -9, 30, 60)},
      {"alternating nines", Alternating(9, -9)},
      {"alternating nine and ten", Alternating(9, 10)},
      {"alternating nineteen and minus one", Alternating(19, -1)},
      // Values beyond the lanes' bound, inside and beyond a byte.
      {"values of 21", Chain(21, 21, 0, 0)},
      {"values of 29 and -29", Alternating(29, -29)},
      {"one value of -31 in a run", Chain(9, -31, 50, 1)},
      {"values of 125", Chain(125, 125, 0, 0)},
      {"values that wrap", Chain(-128, 127, 10, 40)},
  };
  for (const Case& c : cases) {
    // Carries in from a block of digits in -10..10 stay within -2..2; one of
    // larger values passes on up to 12.
    for (const Digit carry : {-12, -9, -3, -2, -1, 0, 1, 2, 3, 9, 12}) {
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

// Whole numbers' lanes in one run: random runs of every length class (below,
// at and above a chunk, up to a whole slot), with sums of two digits or sums
// biased to 9, 10 and 11 so that carries chain across chunks, and runs of
// nines, minus nines and largest sums that ripple from lane 0 to the top.
TEST(BlockWalkTest, RunsMatchTheSingleWalk) {
  std::mt19937 random(67890);
  std::uniform_int_distribution<int> anySum(-20, 20);
  std::uniform_int_distribution<int> nearTen(9, 11);
  std::uniform_int_distribution<int> sign(0, 1);
  const std::uint32_t lengths[] = {1,   2,   63,  64,  65,   100,  127,  128,
                                   129, 300, 641, 999, 4096, 9900, 9999, 10000};
  std::vector<int> values;
  std::vector<Digit> expected;
  std::vector<Digit> inRun;
  for (const std::uint32_t count : lengths) {
    for (int shape = 0; shape < 6; ++shape) {
      values.assign(count, 0);
      for (std::uint32_t k = 0; k < count; ++k) {
        switch (shape) {
          case 0:
            values[k] = anySum(random);
            break;
          case 1:
            values[k] = (sign(random) != 0 ? 1 : -1) * nearTen(random);
            break;
          case 2:
            values[k] = nearTen(random);
            break;
          case 3:
            values[k] = 9;
            break;
          case 4:
            values[k] = -9;
            break;
          default:
            values[k] = k % 2 == 0 ? 20 : -20;
            break;
        }
      }
      for (const Digit carry : {-2, -1, 0, 1, 2}) {
        expected.assign(count, 0);
        inRun.assign(count, 0);
        const Digit expectedCarry =
            PlainWalk(values.data(), count, carry, expected.data());
        Digit runCarry = 0;
        ASSERT_TRUE(
            RunWalkOf(values.data(), count, carry, inRun.data(), &runCarry));
        EXPECT_EQ(inRun, expected)
            << count << " lanes, shape " << shape << ", carry " << int{carry};
        EXPECT_EQ(runCarry, expectedCarry)
            << count << " lanes, shape " << shape << ", carry " << int{carry};
        if (HasFailure()) return;
      }
    }
  }
}

// A value beyond the run's bound anywhere, even in its last lane, leaves the
// run to the block walk.
TEST(BlockWalkTest, RunsRefuseValuesBeyondTheBound) {
  std::vector<int> values(10000, 9);
  std::vector<Digit> out(values.size());
  Digit carry = 0;
  for (const std::size_t at :
       {std::size_t{0}, std::size_t{64}, values.size() - 1}) {
    for (const int beyond :
         {kLaneValueBound + 1, -kLaneValueBound - 1, 127, -128}) {
      values[at] = beyond;
      EXPECT_FALSE(RunWalkOf(values.data(), 10000, 0, out.data(), &carry))
          << beyond << " at lane " << at;
      values[at] = 9;
    }
  }
  EXPECT_FALSE(RunWalkOf(values.data(), 10000, 3, out.data(), &carry));
}

}  // namespace
