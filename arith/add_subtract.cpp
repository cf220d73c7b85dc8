// The block walk of addition and subtraction: least significant block first,
// one running carry across block boundaries.
#include "arith/add_subtract.h"

#include <algorithm>

#include "arith/block_walk.h"
#include "arith/result_frame.h"
#include "diagnostics/diag_log.h"
#include "storage/digit_transfer.h"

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
// 0) first. v and the carry are signed bytes; with digits in -10..10 v stays
// in -21..21, and the digit v - 10q keeps the sign of v.
Digit CombineBlock(const Digit* a, const Digit* b, int subtrahendSign,
                   Digit carry, Digit* out) {
  return WalkBlock(
      [a, b, subtrahendSign](std::uint32_t k) {
        return a[k] + subtrahendSign * b[k];
      },
      carry, out);
}

LongNumber CombineNumbers(const LongNumber& a, const LongNumber& b,
                          const AdditiveKind& kind) {
  return BuildInResultFrame(kind.slotMessage, [&](Digit* bufferA,
                                                  Digit* bufferB,
                                                  LongNumber& working) {
    const std::uint32_t blocks = BlockCount(std::max(a.count, b.count));
    if (blocks == 0) return;
    Digit carry = 0;
    for (std::uint32_t j = blocks; j-- > 0;) {
      const std::uint32_t first = j * kBlockDigits;
      const std::uint32_t last = first + kBlockDigits - 1;
      // A failed read or append (logged when a file transfer fails) does
      // not stop the walk: the run goes on with what it has.
      static_cast<void>(ReadDigitRange(a, first, last, bufferA));
      static_cast<void>(ReadDigitRange(b, first, last, bufferB));
      Digit sum[kBlockDigits];
      carry = CombineBlock(bufferA, bufferB, kind.subtrahendSign, carry, sum);
      static_cast<void>(AppendDigits(working, 0, kBlockDigits - 1, sum));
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
