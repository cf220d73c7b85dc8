// Temporary digit files "TempNNNNN.by" in the working directory: the store of
// a number whose digits do not fit, or find no room, in a large slot.
#pragma once

#include <cstdint>

#include "storage/long_number.h"

// Gives the number an open temporary file unless it has one: 0 done, 1 failed
// (logged, also when every name tried was taken; the file stays invalid).
std::uint32_t OpenTempFile(LongNumber& number);
