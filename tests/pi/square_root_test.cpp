// The square root by Heron steps: exact and near-exact roots, the root of one
// half against known digits, and the fixed number of divisions.
#include <gtest/gtest.h>

#include "diagnostics/work_counters.h"
#include "engine/fft_engine.h"
#include "pi/square_root.h"
#include "tests/support/digit_numbers.h"
#include "tests/support/test_env.h"

namespace {

// The counters are reset last, so each test counts only its own work. A failed ASSERT_TRUE in
// SetUp skips the test body, but TearDown still runs, giving back the tables before the frame
// ends.
class SquareRootTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_TRUE(InitFftTables());
    ResetWorkCounters();
  }
  void TearDown() override {
    ReleaseFftTables();
    FrameTest::TearDown();
  }
};

// The root keeps 10000 digits, where a quotient has 9997. The division count does not depend on
// the operand being easy: the 15 roots of the pi run account for 15 x 15 = 225 of its 226
// divisions.
TEST_F(SquareRootTest, RootOfOneIsExactlyOneAfterFifteenDivisions) {
  LongNumber one = MakeNumber({0, 0, 0, 1});
  LongNumber root = SquareRoot(one);
  EXPECT_EQ(DigitsOf(root), Sparse(10000, {{3, 1}}));
  EXPECT_TRUE(root.InWorkingOrder());
  EXPECT_EQ(ReadWorkCounters().squareRoots, 1u);
  EXPECT_EQ(ReadWorkCounters().divisions, 15u);
  EXPECT_TRUE(Records().empty());
}

// The truncations pull the root of 0.25 just below 0.5.
TEST_F(SquareRootTest, RootOfAQuarterEndsJustBelowOneHalf) {
  LongNumber quarter = MakeNumber({0, 0, 0, 0, 2, 5});
  LongNumber root = SquareRoot(quarter);
  ASSERT_EQ(root.Count(), 10000u);
  const Positions digits = NormalizedDigits(DigitsOf(root));
  EXPECT_EQ(Positions(digits.begin(), digits.begin() + 5),
            (Positions{0, 0, 0, 0, 4}));
  std::size_t nines = 0;
  while (5 + nines < digits.size() && digits[5 + nines] == 9) ++nines;
  std::cout << "[ root ] sqrt(0.25) = 0.4 followed by " << nines << " nines of "
            << digits.size() - 5 << " digits\n";
  EXPECT_GE(nines, 9980u);
  // With 10000 digits, 9995 follow the 4. If all were nines the root would be 0.5 - 10^-9996, one
  // unit in the last position, so this bound requires some other digit near the end.
  EXPECT_LT(nines, digits.size() - 5) << "exactly 0.5 - 10^-9996";
}

TEST_F(SquareRootTest, RootOfOneHalfMatchesKnownDigits) {
  LongNumber half = MakeNumber({0, 0, 0, 0, 5});
  LongNumber root = SquareRoot(half);
  ASSERT_EQ(root.Count(), 10000u);
  const Positions digits = NormalizedDigits(DigitsOf(root));
  const Positions known = KnownFractionDigits("sqrt-half.txt");
  // A shorter reference would end the loop below early and make a correct root look wrong.
  ASSERT_GE(known.size(), 9989u);
  EXPECT_EQ(Positions(digits.begin(), digits.begin() + 4),
            (Positions{0, 0, 0, 0}));
  std::size_t right = 0;
  // The known digits start with the first fraction digit, which sits at position 4 of the root,
  // hence the offset. Both bounds are needed, since either sequence may end first.
  while (right < known.size() && 4 + right < digits.size() &&
         digits[4 + right] == known[right]) {
    ++right;
  }
  std::cout << "[ root ] sqrt(0.5): " << right << " right fraction digits\n";
  EXPECT_GE(right, 9989u);
}

}  // namespace
