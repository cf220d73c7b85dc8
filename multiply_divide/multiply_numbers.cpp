// Multiplying and squaring long numbers through the FFT engine.
#include "multiply_divide/multiply_numbers.h"

#include <algorithm>

#include "diagnostics/work_counters.h"
#include "engine/fft_engine.h"
#include "storage/digit_reversal.h"
#include "storage/digit_transfer.h"
#include "storage/number_state.h"

namespace {

// The engine's top three positions (10^6, 10^5, 10^4) that every product
// drops to come back to the common scale.
constexpr std::uint32_t kDroppedTopPositions = 3;

bool IsMultipliable(const LongNumber& x) {
  return InWorkingOrder(x) && DigitsInSlot(x) && x.count <= kSlotCapacity;
}

// Turns the engine's product in result's slot (productCount positions, most
// significant first) back into a number on the common scale.
void FinishProduct(LongNumber& result, std::uint64_t productCount) {
  result.count = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(productCount, result.capacity));
  // The digits are in the result's slot, where a reversal cannot fail.
  static_cast<void>(ReverseDigits(result));
  result.count = result.count > kDroppedTopPositions
                     ? result.count - kDroppedTopPositions
                     : 0;
  result.order = 0;
}

}  // namespace

LongNumber MultiplyNumbers(const LongNumber& a, const LongNumber& b) {
  ++gWorkCounters.multiplications;
  if (!IsMultipliable(a) || !IsMultipliable(b) ||
      std::uint64_t{a.count} + b.count < 4) {
    return LongNumber{};
  }
  // The working copy of b ends with the call, before the result it helped
  // to make is used.
  LongNumber result = CreateNumber();
  LongNumber copy = CreateNumber();
  if (!DigitsInSlot(result) || !DigitsInSlot(copy)) return LongNumber{};
  AssignNumber(result, a);
  AssignNumber(copy, b);
  // Both hold their digits in their slots, where a reversal cannot fail.
  static_cast<void>(ReverseDigits(result));
  static_cast<void>(ReverseDigits(copy));
  // A refused product is logged by the engine and leaves the result its
  // digits, which is all this caller does about it.
  static_cast<void>(
      MulUseFFT(result.slot, static_cast<std::int32_t>(result.count), copy.slot,
                static_cast<std::int32_t>(copy.count), result.slot,
                static_cast<std::int32_t>(result.capacity)));
  FinishProduct(result, std::uint64_t{a.count} + b.count - 1);
  return result;
}

LongNumber SquareNumber(const LongNumber& x) {
  ++gWorkCounters.multiplications;
  if (!IsMultipliable(x) || x.count < 2) return LongNumber{};
  LongNumber result = CreateNumber();
  if (!DigitsInSlot(result)) return LongNumber{};
  AssignNumber(result, x);
  // The digits are in the result's slot, where a reversal cannot fail.
  static_cast<void>(ReverseDigits(result));
  // As for the product: a refused square is logged by the engine.
  static_cast<void>(
      SquareUseFFT(result.slot, static_cast<std::int32_t>(result.count),
                   result.slot, static_cast<std::int32_t>(result.capacity)));
  FinishProduct(result, 2 * std::uint64_t{x.count} - 1);
  return result;
}
