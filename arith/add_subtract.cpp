// The block walk of addition and subtraction: least significant block first,
// one running carry across block boundaries.
#include "arith/add_subtract.h"

#include <algorithm>

#include "arith/block_cursor.h"
#include "arith/block_walk.h"
#include "arith/result_frame.h"
#include "diagnostics/diag_log.h"

namespace {

// What distinguishes the two operations.
struct AdditiveKind {
  int subtrahendSign;  // +1 adds b, -1 subtracts it
  const LogMessage& slotMessage;
  const LogMessage& overflowMessage;
};

constexpr AdditiveKind kAddition{+1, kNoSlotMisspelt, kAdditionOverflow};
constexpr AdditiveKind kSubtraction{-1, kNoSubtractionSlot,
                                    kSubtractionOverflow};

// Combines one block of a and b into out, least significant position (index
// 0) first. The values and the carry are signed bytes; with digits in
// -10..10 a value a +- b stays in -20..20 (-22..22 with the carry), and the
// digit v - 10q keeps the sign of v.
Digit CombineBlock(const Digit* a, const Digit* b, int subtrahendSign,
                   Digit carry, Digit* out) {
  WalkLanes values{};
  if (subtrahendSign > 0) {
    for (std::uint32_t k = 0; k < kBlockDigits; ++k) {
      values[k] = static_cast<Digit>(a[k] + b[k]);
    }
  } else {
    for (std::uint32_t k = 0; k < kBlockDigits; ++k) {
      values[k] = static_cast<Digit>(a[k] - b[k]);
    }
  }
  return WalkLanesBlock(values, carry, out);
}

LongNumber CombineNumbers(const LongNumber& a, const LongNumber& b,
                          const AdditiveKind& kind) {
  return BuildInResultFrame(kind.slotMessage, [&](Digit* bufferA,
                                                  Digit* bufferB,
                                                  LongNumber& working) {
    Digit carry = 0;
    for (BlockCursor block(std::max(a.Count(), b.Count()),
                           WalkOrder::kLeastSignificantFirst);
         block.Next();) {
      block.Read(a, bufferA);
      block.Read(b, bufferB);
      Digit sum[kBlockDigits];
      carry = CombineBlock(bufferA, bufferB, kind.subtrahendSign, carry, sum);
      AppendBlock(working, sum);
    }
    if (carry != 0) WriteLogRecord(kind.overflowMessage);
  });
}

}  // namespace

LongNumber AddNumbers(const LongNumber& a, const LongNumber& b) {
  return CombineNumbers(a, b, kAddition);
}

LongNumber SubtractNumbers(const LongNumber& a, const LongNumber& b) {
  return CombineNumbers(a, b, kSubtraction);
}
