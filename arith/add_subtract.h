// Addition and subtraction of long numbers in signed-digit form.
//
// Both operands must be in working order; they are aligned at
// position 0 and the shorter one reads as zeros beyond its count. The result
// has count 100 * ceil(max(countA, countB) / 100) in working order. No borrow
// is taken unless a position reaches +-10, so digits of either sign occur; a
// carry out of position 0 is logged and dropped. Operands are left unchanged,
// also when both are the same number.
#pragma once

#include "storage/long_number.h"

[[nodiscard]] LongNumber AddNumbers(const LongNumber& a, const LongNumber& b);
[[nodiscard]] LongNumber SubtractNumbers(const LongNumber& a,
                                         const LongNumber& b);
