// Halving and doubling of long numbers, digit by digit.
//
// The operand must be in working order. The result has the
// operand's count rounded up to a multiple of 100 in working order. Halving is
// a short division from the most significant position down and drops its last
// remainder (truncation toward zero at the last position); doubling carries
// from the least significant position up and drops a carry out of position 0.
// Neither logs a record of its own but a missing scratch buffer; the storage
// of the numbers logs the rest (no large slot free for the result, a file
// call that fails while the operand or the result is held in a file).
#pragma once

#include "storage/long_number.h"

[[nodiscard]] LongNumber HalveNumber(const LongNumber& x);
[[nodiscard]] LongNumber DoubleNumber(const LongNumber& x);
