// Long multiplication and squaring of numbers on the common fixed-point scale
// (units digit at position 3), through the FFT engine.
//
// The operands are reversed into most-significant-first order in working
// copies, the engine writes the product straight into the result's slot (at
// most 10000 positions), and the product is reversed back. The engine's
// position k has the weight 10^(6-k); positions 0..2 (10^6..10^4) are dropped,
// so result position p is engine position p+3. A product of counts ma and mb
// has min(ma + mb - 1, 10000) - 3 digits, in working order; anything of weight
// 10^4 and above is lost silently.
//
// Operands must be in working order with their digits in their slots (at most
// 10000 each) and have at least 4 digits together (a square: at least 2).
// Other operands, or a result without a large slot, give an empty number
// (count 0, no slot, no file); nothing is ever written outside a slot.
#pragma once

#include "storage/long_number.h"

[[nodiscard]] LongNumber MultiplyNumbers(const LongNumber& a,
                                         const LongNumber& b);
[[nodiscard]] LongNumber SquareNumber(const LongNumber& x);
