// A long number's digits worked on in its slot, in place: the slot's bytes
// for a kernel or a walk, and taking in a product that a kernel wrote there.
#pragma once

#include <cstdint>

#include "storage/long_number.h"

// The bytes of a number whose digits are in its slot, for a kernel that
// works on them in place (kSlotCapacity bytes), or a walk that reads its
// Count() stored bytes where they lie; null for any other number.
[[nodiscard]] Digit* SlotDigits(LongNumber& number);
[[nodiscard]] const Digit* SlotDigits(const LongNumber& number);
// Takes a product that a kernel wrote most significant first into the slot
// of a number stored most significant first: it keeps the first
// min(productDigits, capacity) bytes, turns them into working order and drops
// the `droppedTop` most significant positions (all of them when there are not
// more). The number must hold its digits in its slot.
void AdoptSlotProduct(LongNumber& number, std::uint64_t productDigits,
                      std::uint32_t droppedTop);
