// Multiplying and squaring long numbers through the FFT engine.
#include "multiply_divide/multiply_numbers.h"

#include <cassert>
#include <type_traits>

#include "diagnostics/work_counters.h"
#include "engine/fft_engine.h"
#include "storage/digit_reversal.h"
#include "storage/slot_digits.h"

// The engine reads a number's slot and writes its product there as they are.
static_assert(std::is_same_v<Digit, FftDigit>,
              "a number's digits and the engine's are the same bytes");

namespace {

// The engine's top three positions (10^6, 10^5, 10^4) that every product
// drops to come back to the common scale.
constexpr std::uint32_t kDroppedTopPositions = 3;

bool IsMultipliable(const LongNumber& x) {
  return x.InWorkingOrder() && x.DigitsInSlot() && x.Count() <= kSlotCapacity;
}

// A working copy of x in its own slot, stored most significant first as the
// engine reads it; empty when no large slot was free.
LongNumber EngineOperand(const LongNumber& x) {
  LongNumber copy = CreateNumber();
  if (!copy.DigitsInSlot()) return LongNumber{};
  AssignNumber(copy, x);
  // Digits in a slot are always reversed.
  [[maybe_unused]] const bool reversed = ReverseDigits(copy);
  assert(reversed);
  return copy;
}

std::int32_t EngineCount(std::uint32_t count) {
  return static_cast<std::int32_t>(count);
}

}  // namespace

LongNumber MultiplyNumbers(const LongNumber& a, const LongNumber& b) {
  CountMultiplication();
  if (!IsMultipliable(a) || !IsMultipliable(b) ||
      std::uint64_t{a.Count()} + b.Count() < 4) {
    return LongNumber{};
  }
  // The working copy of b ends with the call, before the result it helped
  // to make is used.
  LongNumber result = EngineOperand(a);
  LongNumber copy = EngineOperand(b);
  if (!result.DigitsInSlot() || !copy.DigitsInSlot()) return LongNumber{};
  // A refused product is logged by the engine and leaves the result its
  // digits, which is all this caller does about it.
  static_cast<void>(MulUseFFT(SlotDigits(result), EngineCount(result.Count()),
                              SlotDigits(copy), EngineCount(copy.Count()),
                              SlotDigits(result), EngineCount(kSlotCapacity)));
  AdoptSlotProduct(result, std::uint64_t{a.Count()} + b.Count() - 1,
                   kDroppedTopPositions);
  return result;
}

LongNumber SquareNumber(const LongNumber& x) {
  CountMultiplication();
  if (!IsMultipliable(x) || x.Count() < 2) return LongNumber{};
  LongNumber result = EngineOperand(x);
  if (!result.DigitsInSlot()) return LongNumber{};
  // As for the product: a refused square is logged by the engine.
  static_cast<void>(
      SquareUseFFT(SlotDigits(result), EngineCount(result.Count()),
                   SlotDigits(result), EngineCount(kSlotCapacity)));
  AdoptSlotProduct(result, 2 * std::uint64_t{x.Count()} - 1,
                   kDroppedTopPositions);
  return result;
}
