// The blocks the digit-wise operations walk: 100 positions each, the size of
// a scratch block, and how many of them hold a number's digits.
#pragma once

#include <cstdint>

#include "storage/work_pool.h"

// Positions per block: the digit walks move 100 positions at a time, through
// one small slot.
inline constexpr std::uint32_t kBlockDigits = kSmallSlotBytes;

// Number of 100-position blocks that hold count digits.
inline std::uint32_t BlockCount(std::uint32_t count) {
  return static_cast<std::uint32_t>((std::uint64_t{count} + kBlockDigits - 1) /
                                    kBlockDigits);
}
