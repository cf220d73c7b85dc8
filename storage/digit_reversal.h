// Reversing the storage order of a long number: every position keeps its
// digit while the bytes flip between least- and most-significant first.
#pragma once

#include <cstdint>

#include "storage/long_number.h"

// Reverses the stored bytes and toggles order: 0 done, 1 failed (unchanged).
std::uint32_t ReverseDigits(LongNumber& number);
