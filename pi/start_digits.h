// The stored digits of the start values 1, 0.5 and 0.25. Appended whole to an
// empty number in working order, the first byte becomes the least significant
// position, so with the units digit at position 3 they read as these values.
#pragma once

#include "storage/digit.h"

inline constexpr Digit OneDigits[] = {1, 0, 0, 0};            // 1
inline constexpr Digit HalfDigits[] = {5, 0, 0, 0, 0};        // 0.5
inline constexpr Digit QuarterDigits[] = {5, 2, 0, 0, 0, 0};  // 0.25
