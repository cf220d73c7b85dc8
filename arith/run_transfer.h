// The transfers of a run walk, which reads a whole number's digits where they
// lie and appends its whole result at once: reading in place (ReadInPlace)
// makes no platform call, as the block reads of a number in its slot make
// none; appending the run (AppendRun) makes the platform calls of the block
// appends.
#pragma once

#include <cstdint>

#include "arith/block_cursor.h"
#include "arith/block_size.h"
#include "storage/digit_transfer.h"
#include "storage/long_number.h"
#include "storage/slot_digits.h"

// A number's digits read where they lie, as a run walk takes them: `count`
// digits, least significant first. A walk over `lanes` positions (a whole
// number of blocks) puts digit k in lane lanes - count + k; the lanes below
// read as zeros, as the block reads give them.
struct DigitsRead {
  const Digit* digits = nullptr;
  std::uint32_t count = 0;
};

// True when x's digits can be read without a transfer, in working order (a
// number without digits reads as zeros wherever it is): then every block read
// of x would read its slot, and no platform call would be made.
[[nodiscard]] inline bool ReadInPlace(const LongNumber& x, DigitsRead* read) {
  read->count = x.Count();
  read->digits = nullptr;
  if (read->count == 0) return true;
  if (!x.InWorkingOrder()) return false;
  read->digits = SlotDigits(x);
  return read->digits != nullptr;
}

// Appends the `lanes` digits of a run walk (a whole number of blocks) to
// result, as a block walk appends them block by block: one transfer while
// they fit in result's slot, where block transfers would make no platform
// call either, and block by block otherwise.
inline void AppendRun(LongNumber& result, const Digit* digits,
                      std::uint32_t lanes) {
  if (lanes == 0) return;
  if (result.DigitsInSlot() &&
      std::uint64_t{result.Count()} + lanes <= result.Capacity()) {
    static_cast<void>(AppendDigits(result, 0, lanes - 1, digits));
    return;
  }
  for (std::uint32_t at = 0; at < lanes; at += kBlockDigits) {
    AppendBlock(result, digits + at);
  }
}
