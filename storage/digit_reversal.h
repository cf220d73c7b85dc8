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
