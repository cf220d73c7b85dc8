// The walk over a number's 100-position blocks that every digit-wise
// operation makes, and the block transfers of that walk. A transfer that fails
// is logged where a file call fails and does not stop the walk: the run goes
// on with what the buffer or the number holds. So none of them returns a
// result, and no walk has to discard one. A walk of numbers whose digits are
// in their slots may read them in place (ReadInPlace), which makes no platform
// call, as their block reads make none, and append its whole result at the
// end (AppendRun), which makes the platform calls of the block appends.
#pragma once

#include <cstdint>

#include "arith/result_frame.h"
#include "storage/digit_reversal.h"
#include "storage/digit_transfer.h"

// The order in which a walk visits the blocks.
enum class WalkOrder : std::uint8_t {
  kLeastSignificantFirst,  // carries run from the last position up
  kMostSignificantFirst,   // remainders run from position 0 down
};

// Visits the blocks that hold `count` positions, block j holding positions
// 100j..100j+99; positions at or beyond the count read as zeros. Walked as
//   for (BlockCursor block(count, order); block.Next();) { ... }
class BlockCursor {
 public:
  BlockCursor(std::uint32_t count, WalkOrder order)
      : blocks_(BlockCount(count)), order_(order) {}

  // Moves to the next block: false once every block has been visited.
  [[nodiscard]] bool Next() {
    if (visited_ == blocks_) return false;
    current_ = order_ == WalkOrder::kMostSignificantFirst
                   ? visited_
                   : blocks_ - 1 - visited_;
    ++visited_;
    return true;
  }

  // Reads the block's positions of x into buffer in working order (index 0
  // the least significant position).
  void Read(const LongNumber& x, Digit* buffer) const {
    static_cast<void>(ReadDigitRange(x, First(), Last(), buffer));
  }
  // Writes buffer back over the block's positions of x.
  void Write(LongNumber& x, const Digit* buffer) const {
    static_cast<void>(WriteDigitRange(x, First(), Last(), buffer));
  }

 private:
  [[nodiscard]] std::uint32_t First() const { return current_ * kBlockDigits; }
  [[nodiscard]] std::uint32_t Last() const {
    return First() + kBlockDigits - 1;
  }

  std::uint32_t blocks_;
  WalkOrder order_;
  std::uint32_t visited_ = 0;
  std::uint32_t current_ = 0;
};

// Appends a whole block of kBlockDigits digits after result's stored ones.
inline void AppendBlock(LongNumber& result, const Digit* block) {
  static_cast<void>(AppendDigits(result, 0, kBlockDigits - 1, block));
}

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
