// Normalisation: rewriting a signed-digit number in place so that every digit
// lies in 0..9. A negative number becomes the digits of its magnitude; the
// sign is not kept. Numbers in order 1 are left alone.
#pragma once

#include <cstdint>

#include "storage/long_number.h"

// 0 done (or nothing to do), 1 no scratch buffer (logged; x unchanged). count
// and order stay; a carry left after position 0 is dropped.
std::uint32_t NormalizeNumber(LongNumber& x);

// Rewrites one block (index 0 its least significant position) with the carry
// of the less significant blocks, and leaves the carry for the next one. With
// sign kNotNegative each position becomes (digit + carry) floor-divided by 10;
// with any other sign, (carry - digit), the digit-wise negation with borrows.
// Does nothing for a number in order 1. Always 0.
std::uint32_t PropagateCarryBlock(Digit* block, const LongNumber& number,
                                  std::uint8_t sign, Digit& carry);
