// The Gauss-Legendre driver: start values, 14 iterations, the final quotient,
// and writing the result out through a temporary file.
#include "pi/compute_pi.h"

#include "arith/add_subtract.h"
#include "arith/halve_double.h"
#include "arith/normalize.h"
#include "multiply_divide/divide_numbers.h"
#include "multiply_divide/multiply_numbers.h"
#include "pi/square_root.h"
#include "pi/start_digits.h"
#include "platform/platform.h"
#include "storage/digit_reversal.h"
#include "storage/digit_transfer.h"

namespace {

constexpr int kIterations = 14;
// Zero digits appended to the finished result: 9997 + 5001 exceeds a slot's
// 10000, so the append moves the result into its temporary file.
constexpr std::uint32_t kAppendedZeros = 5001;

// The five numbers that live for the whole run.
struct PiNumbers {
  LongNumber a;      // arithmetic mean; at the end the result
  LongNumber b;      // geometric mean
  LongNumber t;      // the sum term
  LongNumber p;      // the power of two
  LongNumber aPrev;  // the previous a, then the iteration's correction term
};

template <std::size_t N>
LongNumber NumberWithDigits(const Digit (&digits)[N]) {
  LongNumber number = CreateNumber();
  // A failed append is logged where it fails; the run goes on with what the
  // number holds.
  static_cast<void>(AppendDigits(number, 0, N - 1, digits));
  return number;
}

// One iteration. Each step's temporaries end with its block, newest first,
// before the next step asks for slots.
void Iterate(PiNumbers& n) {
  AssignNumber(n.aPrev, n.a);
  {
    const LongNumber sum = AddNumbers(n.a, n.b);
    const LongNumber half = HalveNumber(sum);
    AssignNumber(n.a, half);
  }
  {
    const LongNumber product = MultiplyNumbers(n.b, n.aPrev);
    const LongNumber root = SquareRoot(product);
    AssignNumber(n.b, root);
  }
  {
    const LongNumber step = SubtractNumbers(n.aPrev, n.a);
    const LongNumber square = SquareNumber(step);
    const LongNumber correction = MultiplyNumbers(square, n.p);
    AssignNumber(n.aPrev, correction);
  }
  {
    const LongNumber sumTerm = SubtractNumbers(n.t, n.aPrev);
    AssignNumber(n.t, sumTerm);
  }
  const LongNumber doubled = DoubleNumber(n.p);
  AssignNumber(n.p, doubled);
}

// a := (a + b)^2 / 2 / 2 / t.
void FinalQuotient(PiNumbers& n) {
  {
    const LongNumber sum = AddNumbers(n.a, n.b);
    const LongNumber square = SquareNumber(sum);
    AssignNumber(n.a, square);
  }
  const LongNumber half = HalveNumber(n.a);
  const LongNumber quarter = HalveNumber(half);
  const LongNumber quotient = DivideNumbers(quarter, n.t);
  AssignNumber(n.a, quotient);
}

// Normalises the result, stores it most significant first and, when its
// digits are in its slot, appends the zeros (spilling it into its file) and
// flushes that file. When no file could be made for it (logged where that
// failed) there is nothing to flush.
//
// Each step's failure is logged where it happens (a failed flush is not) and
// the result, whatever it holds then, is released with the other numbers.
void WriteOutResult(LongNumber& a, const Digit* zeros) {
  static_cast<void>(NormalizeNumber(a));
  static_cast<void>(ReverseDigits(a));
  if (!a.DigitsInSlot()) return;
  static_cast<void>(AppendDigits(a, 0, kAppendedZeros - 1, zeros));
  static_cast<void>(FlushNumberFile(a));
}

}  // namespace

bool ComputePi() {
  LocalBlock zeros(kAppendedZeros, true);
  if (zeros.Empty()) return false;

  // Made in this order; they end in the opposite one when the run is done.
  PiNumbers n{.a = NumberWithDigits(OneDigits),
              .b = NumberWithDigits(HalfDigits),
              .t = NumberWithDigits(QuarterDigits),
              .p = NumberWithDigits(OneDigits),
              .aPrev = CreateNumber()};
  {
    const LongNumber root = SquareRoot(n.b);
    AssignNumber(n.b, root);
  }
  for (int iteration = 0; iteration < kIterations; ++iteration) Iterate(n);
  FinalQuotient(n);
  WriteOutResult(n.a, zeros.As<const Digit>());

  zeros.Release();  // before the numbers, as the run has always done
  return true;      // the numbers end here, aPrev first and a (the result) last
}
