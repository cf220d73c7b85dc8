// A long number's digits worked on in place in its slot.
#include "storage/slot_digits.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "storage/digit_reversal.h"
#include "storage/number_access.h"

void AdoptSlotProduct(LongNumber& number, std::uint64_t productDigits,
                      std::uint32_t droppedTop) {
  assert(number.DigitsInSlot() && !number.InWorkingOrder());
  NumberFields& fields = NumberAccess::Of(number);
  fields.count = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(productDigits, number.Capacity()));
  // Digits in a slot are always reversed, into working order here.
  [[maybe_unused]] const bool reversed = ReverseDigits(number);
  assert(reversed && number.InWorkingOrder());
  fields.count = fields.count > droppedTop ? fields.count - droppedTop : 0;
}

Digit* SlotDigits(LongNumber& number) {
  return number.DigitsInSlot() ? NumberAccess::Of(number).slot : nullptr;
}

const Digit* SlotDigits(const LongNumber& number) {
  return number.DigitsInSlot() ? NumberAccess::Of(number).slot : nullptr;
}
