// Temporary digit files "TempNNNNN.by" in the working directory: the store of
// a number whose digits do not fit, or find no room, in a large slot.
#pragma once

#include <cstdint>

#include "storage/long_number.h"

// Gives the number an open temporary file unless it has one: true when it has
// one, false when none could be made (logged, also when every name tried was
// taken; the file stays invalid).
[[nodiscard]] bool OpenTempFile(LongNumber& number);
