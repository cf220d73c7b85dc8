// One signed decimal digit per byte: the unit every long number, slot and
// transform input is made of.
#pragma once

#include <cstdint>

using Digit = std::int8_t;
