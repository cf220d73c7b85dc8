// Every operation that walks through 100-digit scratch blocks, run while the
// small slots are all taken (or all but one, which the first of two buffers
// takes and gives back): each gives back an empty number or reports that it
// did nothing, leaves its operand as it was, takes no large slot, keeps no
// scratch block, and logs the pool's record followed by its own message.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "arith/add_subtract.h"
#include "arith/halve_double.h"
#include "arith/normalize.h"
#include "arith/sign_probes.h"
#include "engine/fft_engine.h"
#include "multiply_divide/divide_numbers.h"
#include "tests/support/digit_numbers.h"
#include "tests/support/engine_frame_test.h"
#include "tests/support/test_env.h"

namespace {

using MissingScratchTest = EngineFrameTest;

// The pool's own record when no small slot is free.
constexpr char16_t kPool[] = u"LocalAlloc() function fail 1";
constexpr char16_t kScratch[] = u"LocalAlloc() function fail";

// The sign and leading-digit probes and the normalisation, which asks the
// sign first: each fails and leaves its outputs unwritten.
LongNumber ProbeAndNormalize(LongNumber& x) {
  Digit digit = 0;
  std::uint32_t position = 0;
  auto sign = static_cast<NumberSign>(7);
  EXPECT_FALSE(ProbeTopDigit(x, &digit, &position));
  EXPECT_EQ(digit, 1);
  EXPECT_EQ(position, 1u);
  EXPECT_FALSE(ProbeSign(x, &sign));
  EXPECT_EQ(sign, static_cast<NumberSign>(7))
      << "the output must stay unwritten";
  EXPECT_FALSE(NormalizeNumber(x));
  return LongNumber{};
}

struct MissingScratchCase {
  const char* name;
  Positions operand;
  std::uint32_t leaveFree;  // small slots left free
  std::function<LongNumber(LongNumber&)> run;
  std::vector<std::u16string> messages;
};

TEST_F(MissingScratchTest, EveryWalkGivesUpWithoutAScratchBlock) {
  const Positions one = Sparse(4, {{3, 1}});
  const auto add = [](LongNumber& x) { return AddNumbers(x, x); };
  const auto subtract = [](LongNumber& x) { return SubtractNumbers(x, x); };
  const auto halve = [](LongNumber& x) { return HalveNumber(x); };
  const auto twice = [](LongNumber& x) { return DoubleNumber(x); };
  const auto divide = [](LongNumber& x) { return DivideNumbers(x, x); };
  const std::vector<std::u16string> addition = {kPool,
                                                u"LocalAlloc() funcion fail 3"};
  const std::vector<std::u16string> subtraction = {
      kPool, u"LocalAlloc() function fail 3"};
  const std::vector<std::u16string> scratch = {kPool, kScratch};
  const MissingScratchCase cases[] = {
      {"addition, none free", one, 0, add, addition},
      {"addition, one free", one, 1, add, addition},
      {"subtraction, none free", one, 0, subtract, subtraction},
      {"subtraction, one free", one, 1, subtract, subtraction},
      {"halving, none free", one, 0, halve, scratch},
      {"halving, one free", one, 1, halve, scratch},
      {"doubling, none free", one, 0, twice, scratch},
      {"doubling, one free", one, 1, twice, scratch},
      // Normalisation asks the sign first, so its message appears twice.
      {"probes and normalisation",
       {0, 0, 0, 3, -5},
       0,
       ProbeAndNormalize,
       {kPool, kScratch, kPool, kScratch, kPool, kScratch, kPool, kScratch}},
      {"division", {0, 0, 0, 1}, 0, divide, scratch},
  };
  for (const MissingScratchCase& c : cases) {
    SCOPED_TRACE(c.name);
    LongNumber x = MakeNumber(c.operand);
    SlotsTaken taken(SlotKind::kSmall, c.leaveFree);
    const std::size_t before = Records().size();
    const std::uint32_t largeBefore = LargeSlotsInUse();

    LongNumber result = c.run(x);
    EXPECT_EQ(result.Count(), 0u);
    EXPECT_EQ(result.Store(), NumberStore::kWithoutSlot);
    EXPECT_FALSE(result.HasFile());
    EXPECT_EQ(DigitsOf(x), c.operand);
    EXPECT_EQ(LargeSlotsInUse(), largeBefore) << "asked for a large slot";
    EXPECT_EQ(SmallSlotsInUse(), kSmallSlotCount - c.leaveFree);
    std::vector<LogRecord> expected;
    for (const std::u16string& message : c.messages) {
      expected.push_back(ErrorRecord(message));
    }
    EXPECT_EQ(RecordsSince(before), expected);
    taken.Release();
  }
}

}  // namespace
