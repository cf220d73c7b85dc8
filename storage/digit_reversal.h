// Reversing the storage order of a long number: every position keeps its
// digit while the bytes flip between least- and most-significant first. The
// in-place products of the multiplication use the same reversal to come back
// into working order.
#pragma once

#include <cstdint>

#include "storage/long_number.h"

// Reverses the stored bytes and toggles order: true when done, false when it
// failed (logged where a call failed; the number is unchanged). A number whose
// digits are in its slot is always reversed.
[[nodiscard]] bool ReverseDigits(LongNumber& number);
// Reverses the stored bytes and keeps the order: for a number whose digits
// went in the other way round. True when done, false as for ReverseDigits.
[[nodiscard]] bool ReverseStoredBytes(LongNumber& number);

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
