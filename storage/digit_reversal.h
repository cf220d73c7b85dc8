// Reversing the storage order of a long number: every position keeps its
// digit while the bytes flip between least- and most-significant first. The
// in-place products of the multiplication use the same reversal to come back
// into working order.
#pragma once

#include <cstdint>

#include "storage/long_number.h"

// Reverses the stored bytes and toggles order: true when done, false when it
// failed, logged where a call failed, with the order unchanged. A number whose
// digits are in its slot is always reversed. One in its file is reversed into
// a second file that is then copied back over it: a failure before that copy
// leaves the number as it was, and so does a copy that fails before its first
// byte; a copy that fails part-way ("Copy file fail 1") leaves the number's
// file holding the reversed bytes up to where it stopped and its own bytes
// after them (all of them reversed when only the closing cut failed), so the
// number's digits are then no longer its own, in either order.
[[nodiscard]] bool ReverseDigits(LongNumber& number);
// Reverses the stored bytes and keeps the order: for a number whose digits
// went in the other way round. True when done, false as for ReverseDigits.
[[nodiscard]] bool ReverseStoredBytes(LongNumber& number);
