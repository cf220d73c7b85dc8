// The square root of a long number by Heron's rule, r <- (r + x / r) / 2,
// started at 1 and run exactly 15 times. The result has count 10000 and
// in working order, in signed-digit form.
//
// The argument must be in working order with its digits in its slot and lie
// between 0.25 and 1, so that every estimate stays a divisor the division
// accepts; other arguments give whatever the steps produce.
#pragma once

#include "storage/long_number.h"

[[nodiscard]] LongNumber SquareRoot(const LongNumber& x);
