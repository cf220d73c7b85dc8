// Halving and doubling of long numbers, digit by digit.
//
// The operand must be in working order (order 0). The result has the
// operand's count rounded up to a multiple of 100 and order 0. Halving is a
// short division from the most significant position down and drops its last
// remainder (truncation toward zero at the last position); doubling carries
// from the least significant position up and drops a carry out of position 0.
// Neither logs anything but a missing scratch buffer.
#pragma once

#include "storage/long_number.h"

[[nodiscard]] LongNumber HalveNumber(const LongNumber& x);
[[nodiscard]] LongNumber DoubleNumber(const LongNumber& x);
