// Normalisation: rewriting a signed-digit number in place so that every digit
// lies in 0..9. A negative number becomes the digits of its magnitude; the
// sign is not kept. Numbers in order 1 are left alone.
#pragma once

#include <cstdint>

#include "storage/long_number.h"

// 0 done (or nothing to do), 1 no scratch buffer (logged; x unchanged). count
// and order stay; a carry left after position 0 is dropped.
std::uint32_t NormalizeNumber(LongNumber& x);
