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
#include "storage/number_state.h"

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
  AppendDigits(number, 0, N - 1, digits);
  return number;
}

// One iteration, each step's temporaries released newest first.
void Iterate(PiNumbers& n) {
  AssignNumber(n.aPrev, n.a);

  LongNumber sum = AddNumbers(n.a, n.b);
  LongNumber half = HalveNumber(sum);
  AssignNumber(n.a, half);
  ReleaseNumber(half);
  ReleaseNumber(sum);

  LongNumber product = MultiplyNumbers(n.b, n.aPrev);
  LongNumber root = SquareRoot(product);
  AssignNumber(n.b, root);
  ReleaseNumber(root);
  ReleaseNumber(product);

  LongNumber step = SubtractNumbers(n.aPrev, n.a);
  LongNumber square = SquareNumber(step);
  LongNumber correction = MultiplyNumbers(square, n.p);
  AssignNumber(n.aPrev, correction);
  ReleaseNumber(correction);
  ReleaseNumber(square);
  ReleaseNumber(step);

  LongNumber sumTerm = SubtractNumbers(n.t, n.aPrev);
  AssignNumber(n.t, sumTerm);
  ReleaseNumber(sumTerm);

  LongNumber doubled = DoubleNumber(n.p);
  AssignNumber(n.p, doubled);
  ReleaseNumber(doubled);
}

// a := (a + b)^2 / 2 / 2 / t.
void FinalQuotient(PiNumbers& n) {
  LongNumber sum = AddNumbers(n.a, n.b);
  LongNumber square = SquareNumber(sum);
  AssignNumber(n.a, square);
  ReleaseNumber(square);
  ReleaseNumber(sum);

  LongNumber half = HalveNumber(n.a);
  LongNumber quarter = HalveNumber(half);
  LongNumber quotient = DivideNumbers(quarter, n.t);
  AssignNumber(n.a, quotient);
  ReleaseNumber(quotient);
  ReleaseNumber(quarter);
  ReleaseNumber(half);
}

// Normalises the result, stores it most significant first and, when its
// digits are in its slot, appends the zeros (spilling it into its file) and
// flushes that file. When no file could be made for it (logged where that
// failed) there is nothing to flush.
void WriteOutResult(LongNumber& a, const Digit* zeros) {
  NormalizeNumber(a);
  ReverseDigits(a);
  if (!DigitsInSlot(a)) return;
  AppendDigits(a, 0, kAppendedZeros - 1, zeros);
  if (a.file != kInvalidFile) PlatFlush(a.file);
}

}  // namespace

std::int32_t ComputePi() {
  auto* zeros = static_cast<Digit*>(PlatLocalAlloc(kAppendedZeros, true));
  if (zeros == nullptr) return kPiNoMemory;

  PiNumbers n;
  n.a = NumberWithDigits(OneDigits);
  n.b = NumberWithDigits(HalfDigits);
  n.t = NumberWithDigits(QuarterDigits);
  n.p = NumberWithDigits(OneDigits);
  n.aPrev = CreateNumber();

  LongNumber root = SquareRoot(n.b);
  AssignNumber(n.b, root);
  ReleaseNumber(root);

  for (int iteration = 0; iteration < kIterations; ++iteration) Iterate(n);
  FinalQuotient(n);
  WriteOutResult(n.a, zeros);

  PlatLocalFree(zeros);
  ReleaseNumber(n.aPrev);
  ReleaseNumber(n.p);
  ReleaseNumber(n.t);
  ReleaseNumber(n.b);
  ReleaseNumber(n.a);
  return kPiDone;
}
