// Heron steps for the square root: one division, one addition and one halving
// per step.
#include "pi/square_root.h"

#include "arith/add_subtract.h"
#include "arith/halve_double.h"
#include "diagnostics/work_counters.h"
#include "multiply_divide/divide_numbers.h"
#include "pi/start_digits.h"
#include "storage/digit_transfer.h"

namespace {
// Heron steps of every square root; convergence is not tested.
constexpr int kHeronSteps = 15;
}  // namespace

LongNumber SquareRoot(const LongNumber& x) {
  CountSquareRoot();
  LongNumber r = CreateNumber();
  // A failed append is logged where it fails; the steps go on with what r
  // holds, as the run goes on after every logged failure.
  static_cast<void>(AppendDigits(r, 0, sizeof OneDigits - 1, OneDigits));
  for (int step = 0; step < kHeronSteps; ++step) {
    LongNumber quotient = DivideNumbers(x, r);
    LongNumber sum = AddNumbers(r, quotient);
    LongNumber half = HalveNumber(sum);
    AssignNumber(r, half);
  }  // the step's numbers end newest first
  return r;
}
