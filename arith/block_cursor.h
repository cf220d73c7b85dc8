// The walk over a number's 100-position blocks that every digit-wise
// operation makes, and the block transfers of that walk. A transfer that fails
// is logged where a file call fails and does not stop the walk: the run goes
// on with what the buffer or the number holds. So none of them returns a
// result, and no walk has to discard one.
#pragma once

#include <cstdint>

#include "arith/block_size.h"
#include "storage/digit_transfer.h"
#include "storage/long_number.h"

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
