// The block walks of halving (most significant block first, then one reversal)
// and doubling (least significant block first).
#include "arith/halve_double.h"

#include "arith/block_walk.h"
#include "arith/result_frame.h"
#include "storage/digit_reversal.h"
#include "storage/digit_transfer.h"

namespace {

// Halves one block read in working order (index 99 is its most significant
// position) into out, most significant position first. The remainder r is
// -1, 0 or 1 and carries into the next, less significant block.
Digit HalveBlock(const Digit* in, Digit* out, Digit remainder) {
  for (std::uint32_t i = 0; i < kBlockDigits; ++i) {
    const auto v =
        static_cast<Digit>(10 * remainder + in[kBlockDigits - 1 - i]);
    out[i] = static_cast<Digit>(v / 2);
    remainder = static_cast<Digit>(v - 2 * out[i]);
  }
  return remainder;
}

// Doubles one block, least significant position (index 0) first. A digit of
// 10 gives 0 and a carry of 2.
Digit DoubleBlock(const Digit* in, Digit* out, Digit carry) {
  return WalkBlock([in](std::uint32_t k) { return 2 * in[k]; }, carry, out);
}

}  // namespace

LongNumber HalveNumber(const LongNumber& x) {
  return BuildInResultFrame(kNoScratchSlot, [&](Digit* bufferA, Digit* bufferB,
                                                LongNumber& working) {
    const std::uint32_t blocks = BlockCount(x.count);
    Digit remainder = 0;
    for (std::uint32_t j = 0; j < blocks; ++j) {
      const std::uint32_t first = j * kBlockDigits;
      // A failed read or append does not stop the walk.
      static_cast<void>(
          ReadDigitRange(x, first, first + kBlockDigits - 1, bufferA));
      remainder = HalveBlock(bufferA, bufferB, remainder);
      static_cast<void>(AppendDigits(working, 0, kBlockDigits - 1, bufferB));
    }
    // The blocks went in most significant first: reverse them into working
    // order. The reversal toggles order, which must read 0 afterwards,
    // also when the reversal failed.
    static_cast<void>(ReverseDigits(working));
    working.order = 0;
  });
}

LongNumber DoubleNumber(const LongNumber& x) {
  return BuildInResultFrame(kNoScratchSlot, [&](Digit* bufferA, Digit* bufferB,
                                                LongNumber& working) {
    Digit carry = 0;
    for (std::uint32_t j = BlockCount(x.count); j-- > 0;) {
      const std::uint32_t first = j * kBlockDigits;
      // A failed read or append does not stop the walk.
      static_cast<void>(
          ReadDigitRange(x, first, first + kBlockDigits - 1, bufferA));
      carry = DoubleBlock(bufferA, bufferB, carry);
      static_cast<void>(AppendDigits(working, 0, kBlockDigits - 1, bufferB));
    }
  });
}
