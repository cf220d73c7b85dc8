// Moving digit ranges in and out of long numbers, and reversing their storage
// order. The four operations hide whether the digits lie in a slot or a file.
//
// Buffer direction for positions first..last: in working order, buffer index k
// holds position last-k (index 0 is the least significant position of the
// range); stored most significant first, index k holds position first+k.
// Positions at or beyond the number's count are not stored: a read gives 0 for
// them, a write skips them. Only AppendDigits makes a number longer. A range
// with first > last is a caller error: each range operation refuses it with
// false and touches nothing.
#pragma once

#include <cstdint>

#include "storage/long_number.h"

// True when the buffer was filled; false when reading the stored part failed.
[[nodiscard]] bool ReadDigitRange(const LongNumber& number, std::uint32_t first,
                                  std::uint32_t last, Digit* buffer);
// True when written (or nothing to write); false when writing the stored part
// failed.
[[nodiscard]] bool WriteDigitRange(LongNumber& number, std::uint32_t first,
                                   std::uint32_t last, const Digit* buffer);
// Appends buffer[0 .. last-first] after the stored bytes, spilling a number
// out of its slot when it would overflow: true when appended, false when it
// failed (also when the count would pass 2^32-1).
[[nodiscard]] bool AppendDigits(LongNumber& number, std::uint32_t first,
                                std::uint32_t last, const Digit* buffer);
