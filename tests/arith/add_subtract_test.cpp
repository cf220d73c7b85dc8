// Addition and subtraction: value cases in a slot and in a file, the overflow
// and slot records, and random operands against the exact value oracle.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "arith/add_subtract.h"
#include "tests/support/digit_numbers.h"
#include "tests/support/test_env.h"

namespace {

using Operation =
    std::function<LongNumber(const LongNumber&, const LongNumber&)>;

struct BinaryCase {
  const char* name;
  bool subtract;
  Positions a;
  Positions b;
  Positions expected;
  std::vector<std::u16string> messages;
};

// Where a case's numbers keep their digits.
enum class Placement : std::uint8_t {
  kAllInSlots,
  kWorkingInFile,
  kOperandsInFiles,
};
constexpr Placement kPlacements[] = {Placement::kAllInSlots,
                                     Placement::kWorkingInFile,
                                     Placement::kOperandsInFiles};
const char* PlacementName(Placement placement) {
  switch (placement) {
    case Placement::kAllInSlots:
      return " (slots)";
    case Placement::kWorkingInFile:
      return " (result in a file)";
    case Placement::kOperandsInFiles:
      return " (operands in files)";
  }
  return "";
}

class AddSubtractTest : public FrameTest {
 protected:
  // Runs the case with everything in slots, with the working number in a
  // file, and with the operands in files (read block by block): the digits,
  // the count and the records must be the same every time.
  void Check(const BinaryCase& c) {
    for (const Placement placement : kPlacements) {
      SCOPED_TRACE(std::string(c.name) + PlacementName(placement));
      std::optional<AllLargeSlotsTaken> fill;
      if (placement == Placement::kOperandsInFiles) fill.emplace();
      LongNumber a = MakeNumber(c.a);
      LongNumber b = MakeNumber(c.b);
      if (placement == Placement::kWorkingInFile) fill.emplace();
      if (placement == Placement::kOperandsInFiles) fill.reset();
      const std::size_t before = Records().size();
      LongNumber result = c.subtract ? SubtractNumbers(a, b) : AddNumbers(a, b);
      fill.reset();
      const bool inFile = placement == Placement::kWorkingInFile;
      EXPECT_EQ(result.Store() == NumberStore::kInSlot, !inFile);
      EXPECT_TRUE(result.InWorkingOrder());
      EXPECT_EQ(DigitsOf(result), c.expected);
      std::vector<std::u16string> messages = c.messages;
      // A working number without slot that received no digits has no file;
      // handing it over copies from a file that does not exist.
      if (inFile && c.expected.empty()) messages.push_back(u"Copy file fail 1");
      EXPECT_EQ(NewMessages(before), messages);
      EXPECT_EQ(DigitsOf(a), c.a) << "operand a changed";
      EXPECT_EQ(DigitsOf(b), c.b) << "operand b changed";
    }
  }
  // Messages since the first `before` records, without the pool's own
  // large-slot record (expected whenever the working number lives in a file).
  std::vector<std::u16string> NewMessages(std::size_t before) {
    std::vector<std::u16string> out;
    for (const LogRecord& record : RecordsSince(before)) {
      if (record.message != u"LocalAlloc() function fail 2") {
        out.push_back(record.message);
      }
    }
    return out;
  }
};

// count digits: 0 at position 0, `digit` at every position after it.
Positions ZeroThenAll(std::uint32_t count, int digit) {
  Positions digits(count, digit);
  digits[0] = 0;
  return digits;
}

// count digits `digit`, the last one `last`.
Positions AllThenLast(std::uint32_t count, int digit, int last) {
  Positions digits(count, digit);
  digits[count - 1] = last;
  return digits;
}

TEST_F(AddSubtractTest, ValueCases) {
  const BinaryCase cases[] = {
      {"1 + 1",
       false,
       Sparse(4, {{3, 1}}),
       Sparse(4, {{3, 1}}),
       Sparse(100, {{3, 2}}),
       {}},
      {"counts 4 and 6 give one block",
       false,
       Sparse(4, {{3, 1}}),
       Sparse(6, {{5, 7}}),
       Sparse(100, {{3, 1}, {5, 7}}),
       {}},
      {"counts 100 and 101 give two blocks",
       false,
       Sparse(100, {{99, 1}}),
       Sparse(101, {{100, 2}}),
       Sparse(200, {{99, 1}, {100, 2}}),
       {}},
      {"two empty operands", false, {}, {}, {}, {}},
      {"a position reaching 10 carries",
       false,
       Sparse(6, {{5, 5}}),
       Sparse(6, {{5, 5}}),
       Sparse(100, {{4, 1}}),
       {}},
      {"a carry crosses into the next block",
       false,
       Sparse(101, {{100, 9}}),
       Sparse(101, {{100, 1}}),
       Sparse(200, {{99, 1}}),
       {}},
      {"a carry ripples through 299 nines and two block boundaries",
       false,
       ZeroThenAll(300, 9),
       Sparse(300, {{299, 1}}),
       Sparse(300, {{0, 1}}),
       {}},
      {"a carry of -1 ripples through 299 minus nines",
       false,
       ZeroThenAll(300, -9),
       Sparse(300, {{299, -1}}),
       Sparse(300, {{0, -1}}),
       {}},
      {"a borrow ripples through 249 nines into the first block",
       true,
       ZeroThenAll(250, -9),
       Sparse(250, {{249, 1}}),
       Sparse(300, {{0, -1}}),
       {}},
      {"a carry out of position 0 is logged and dropped",
       false,
       Sparse(4, {{0, 9}}),
       Sparse(4, {{0, 1}}),
       Sparse(100, {}),
       {u"Error:Data overflow 1"}},
      {"0.5 - 0.25 takes no borrow",
       true,
       Sparse(5, {{4, 5}}),
       Sparse(6, {{4, 2}, {5, 5}}),
       Sparse(100, {{4, 3}, {5, -5}}),
       {}},
      {"0.25 - 0.5 is negative by its leading digit",
       true,
       Sparse(6, {{4, 2}, {5, 5}}),
       Sparse(5, {{4, 5}}),
       Sparse(100, {{4, -3}, {5, 5}}),
       {}},
      {"a position reaching -10 borrows",
       true,
       Sparse(6, {{5, -5}}),
       Sparse(6, {{5, 5}}),
       Sparse(100, {{4, -1}}),
       {}},
      {"a borrow out of position 0 is logged and dropped",
       true,
       Sparse(4, {{0, -9}}),
       Sparse(4, {{0, 1}}),
       Sparse(100, {}),
       {u"Error:Data overflow 2"}},
      {"largest sums carry 2 through every position",
       false,
       ZeroThenAll(200, 10),
       ZeroThenAll(200, 10),
       AllThenLast(200, 2, 0),
       {}},
      {"sums beyond 20 are walked block by block",
       false,
       Sparse(6, {{5, 15}}),
       Sparse(6, {{5, 15}}),
       Sparse(100, {{4, 3}}),
       {}},
      {"a digit of 10 from a first guess",
       true,
       Sparse(5, {{4, 10}}),
       Sparse(5, {{4, 1}}),
       Sparse(100, {{4, 9}}),
       {}},
  };
  for (const BinaryCase& c : cases) Check(c);
}

TEST_F(AddSubtractTest, TheSameNumberAsBothOperands) {
  LongNumber a = MakeNumber(Sparse(150, {{3, 4}, {149, -7}}));
  LongNumber sum = AddNumbers(a, a);
  LongNumber difference = SubtractNumbers(a, a);
  EXPECT_EQ(DigitsOf(sum), Sparse(200, {{3, 8}, {148, -1}, {149, -4}}));
  EXPECT_EQ(DigitsOf(difference), Sparse(200, {}));
  EXPECT_EQ(DigitsOf(a), Sparse(150, {{3, 4}, {149, -7}}));
}

// For random signed digits of random lengths, result - (a +- b) must be
// exactly -c * 10^L where c is the carry out of position 0 (0 unless logged).
TEST_F(AddSubtractTest, RandomOperandsMatchTheExactValue) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    const std::uint32_t na = (seed * 7919u) % 10001u;
    const std::uint32_t nb = (seed * 104729u) % 10001u;
    const Positions da = RandomDigits(na, seed);
    const Positions db = RandomDigits(nb, seed + 100);
    LongNumber a = MakeNumber(da);
    LongNumber b = MakeNumber(db);
    for (const bool subtract : {false, true}) {
      const std::size_t before = Records().size();
      LongNumber result = subtract ? SubtractNumbers(a, b) : AddNumbers(a, b);
      const Positions r = DigitsOf(result);
      ASSERT_EQ(r.size(), (std::max(na, nb) + 99) / 100 * 100);
      std::vector<std::int64_t> difference(r.size());
      for (std::size_t p = 0; p < r.size(); ++p) {
        ASSERT_GE(r[p], -9);
        ASSERT_LE(r[p], 9);
        const int x = p < da.size() ? da[p] : 0;
        const int y = p < db.size() ? db[p] : 0;
        difference[p] = r[p] - (subtract ? x - y : x + y);
      }
      bool allZero;
      const std::int64_t carry = CarryOutOfValue(difference, &allZero);
      EXPECT_TRUE(allZero) << "seed " << seed;
      const bool logged = Records().size() > before;
      EXPECT_EQ(carry != 0, logged) << "seed " << seed;
      EXPECT_LE(std::abs(carry), 1);
    }
  }
}

}  // namespace
