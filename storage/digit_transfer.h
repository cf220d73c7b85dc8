// Moving digit ranges in and out of long numbers, and reversing their storage
// order. The four operations hide whether the digits lie in a slot or a file.
//
// Buffer direction for positions first..last: with order 0, buffer index k
// holds position last-k (index 0 is the least significant position of the
// range); with order 1, index k holds position first+k. Positions at or beyond
// the number's count are not stored: a read gives 0 for them, a write skips
// them. Only AppendDigits makes a number longer. A range with first > last is
// a caller error: each range operation refuses it with 1 and touches nothing.
#pragma once

#include <cstdint>

#include "storage/long_number.h"

// 0 = buffer filled; 1 = reading the stored part failed.
std::uint32_t ReadDigitRange(const LongNumber& number, std::uint32_t first,
                             std::uint32_t last, Digit* buffer);
// 0 = written (or nothing to write); 1 = writing the stored part failed.
std::uint32_t WriteDigitRange(LongNumber& number, std::uint32_t first,
                              std::uint32_t last, const Digit* buffer);
// Appends buffer[0 .. last-first] after the stored bytes, spilling a number
// out of its slot when it would overflow: 0 appended, 1 failed (also when the
// count would pass 2^32-1).
std::uint32_t AppendDigits(LongNumber& number, std::uint32_t first,
                           std::uint32_t last, const Digit* buffer);
