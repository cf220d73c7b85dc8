// The Newton reciprocal and the final product of a long division.
#include "multiply_divide/divide_numbers.h"

#include <cassert>

#include "arith/add_subtract.h"
#include "arith/halve_double.h"
#include "arith/sign_probes.h"
#include "diagnostics/work_counters.h"
#include "multiply_divide/multiply_numbers.h"
#include "storage/digit_transfer.h"
#include "storage/work_pool.h"

namespace {

// Newton steps of every division; convergence is not tested.
constexpr int kNewtonSteps = 15;
// The first guess has its digit at position 7 - z for a leading divisor
// digit at position z, so positions from 7 on leave no room for it.
constexpr std::uint32_t kGuessPositionLimit = 7;

bool IsDividable(const LongNumber& x) {
  return x.InWorkingOrder() && x.DigitsInSlot();
}

// Appends the first guess to the empty x: the digit 10 / t, then 7 - z zero
// digits from the zeroed scratch block, which push it to position 7 - z.
void AppendFirstGuess(LongNumber& x, Digit t, std::uint32_t z,
                      const Digit* zeros) {
  const auto q = static_cast<Digit>(10 / t);
  // x is empty and in its slot, with room for both appends.
  [[maybe_unused]] const bool digitIn = AppendDigits(x, 0, 0, &q);
  [[maybe_unused]] const bool zerosIn =
      AppendDigits(x, 0, kGuessPositionLimit - z - 1, zeros);
  assert(digitIn && zerosIn);
}

// One step x <- 2x - d*x^2; its temporaries end with it, newest first.
void NewtonStep(LongNumber& x, const LongNumber& d) {
  LongNumber square = SquareNumber(x);
  LongNumber product = MultiplyNumbers(d, square);
  LongNumber twice = DoubleNumber(x);
  LongNumber next = SubtractNumbers(twice, product);
  AssignNumber(x, next);
}

}  // namespace

LongNumber DivideNumbers(const LongNumber& n, const LongNumber& d) {
  CountDivision();
  ScratchBlock scratch = TakeScratchBlock(kNoScratchSlot);
  if (scratch.Empty()) return LongNumber{};
  LongNumber x = CreateNumber();
  Digit t = 1;
  std::uint32_t z = 1;
  // Without a scratch block for the probe (logged) the first guess comes
  // from t = 1 at z = 1.
  static_cast<void>(ProbeTopDigit(d, &t, &z));
  // A divisor without a leading digit in reach would divide 10 by zero or
  // leave the guess no room; such operands are refused.
  if (!IsDividable(n) || !IsDividable(d) || !x.DigitsInSlot() || t == 0 ||
      z >= kGuessPositionLimit) {
    scratch.Release();
    return LongNumber{};  // x, still without digits, ends here
  }
  AppendFirstGuess(x, t, z, scratch.Get());
  for (int step = 0; step < kNewtonSteps; ++step) NewtonStep(x, d);

  {
    // The numerator first: the engine keeps a product's first operand's
    // transform when it finds neither kept, and the divisions of a square
    // root share their numerator.
    const LongNumber quotient = MultiplyNumbers(n, x);
    AssignNumber(x, quotient);
  }
  scratch.Release();
  // The quotient is handed out as a clone made before x ends, as the result
  // frame hands out its working number.
  return CloneNumber(x);
}
