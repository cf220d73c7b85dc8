// Sign probes of numbers in signed-digit form. A number is negative when its
// most significant non-zero digit is negative; only positions 0..99 (the
// first block) are ever examined for it.
#pragma once

#include <cstdint>

#include "storage/long_number.h"

// What ProbeSign finds.
enum class NumberSign : std::uint8_t {
  kNegative,
  kNotNegative,
};

// Position reported when positions 0..99 hold no non-zero digit.
inline constexpr std::uint32_t kNoLeadingDigit = 10000;

// The leading non-zero digit (sign included) and its position. Outputs start
// as digit 1, position 1, and stay so for a number stored most significant
// first (not read, true) or when no scratch buffer is free (logged, false). An
// empty number, or one whose first block is all zeros, gives digit 0 and
// kNoLeadingDigit. True unless the buffer was missing.
[[nodiscard]] bool ProbeTopDigit(const LongNumber& x, Digit* digit,
                                 std::uint32_t* position);
// The sign into *sign and true; false (logged, *sign
// untouched) when no scratch buffer is free. Does not look at order.
[[nodiscard]] bool ProbeSign(const LongNumber& x, NumberSign* sign);
