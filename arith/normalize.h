// Normalisation: rewriting a signed-digit number in place so that every digit
// lies in 0..9. A negative number becomes the digits of its magnitude; the
// sign is not kept. Numbers stored most significant first are left alone.
#pragma once

#include <cstdint>

#include "storage/long_number.h"

// True when done (or nothing to do); false when no scratch buffer was free
// (logged; x unchanged). count and order stay; a carry left after position 0
// is dropped.
[[nodiscard]] bool NormalizeNumber(LongNumber& x);
