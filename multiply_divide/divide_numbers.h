// Long division by a Newton reciprocal: x <- 2x - d*x^2, exactly 15 steps from
// a one-digit first guess, then the dividend times x.
//
// The first guess comes from the divisor's leading digit t at position z
// (z in 0..6): q = 10 / t truncated (the single digit 10 allowed), placed at
// position 7 - z, so x = q * 10^(z-4). The quotient has the count of the
// product x * n (9997 once x has 10000 digits), in working order, digits in
// signed form, and its lowest digits carry the truncation of the
// multiplications.
//
// Preconditions: both operands in working order with their digits in their
// slots; the divisor's leading non-zero digit within positions 0..6. Other
// operands give an empty number (count 0, no slot, no file) without a
// computation. No free scratch buffer: "LocalAlloc() function fail" is logged
// and the quotient is empty.
#pragma once

#include "storage/long_number.h"

[[nodiscard]] LongNumber DivideNumbers(const LongNumber& n,
                                       const LongNumber& d);
