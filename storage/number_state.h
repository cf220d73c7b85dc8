// State tests of a long number shared by the storage operations, so that all of
// them agree on where a number's digits are.
#pragma once

#include <cstdint>

#include "storage/long_number.h"

// True when the digits are in the number's large slot. A record that claims
// its digits are in a slot but has none is never read or written through the
// slot: it is treated like a number whose digits are in its file.
[[nodiscard]] inline bool DigitsInSlot(const LongNumber& number) {
  return number.inSlot == 1 && number.slot != nullptr;
}

// True for order 0: the least significant digit is stored first.
[[nodiscard]] inline bool InWorkingOrder(const LongNumber& number) {
  return number.order == 0;
}
