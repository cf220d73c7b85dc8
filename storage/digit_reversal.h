// Reversing the storage order of a long number: every position keeps its
// digit while the bytes flip between least- and most-significant first.
#pragma once

#include <cstdint>

#include "storage/long_number.h"

// Reverses the stored bytes and toggles order: true when done, false when it
// failed (logged where a call failed; the number is unchanged).
[[nodiscard]] bool ReverseDigits(LongNumber& number);
