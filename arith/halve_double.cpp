// The block walks of halving (most significant block first, then one reversal)
// and doubling (least significant block first).
#include "arith/halve_double.h"

#include "arith/block_cursor.h"
#include "arith/block_walk.h"
#include "arith/result_frame.h"
#include "arith/run_walk.h"
#include "storage/digit_reversal.h"

#include <algorithm>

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
  WalkLanes values{};
  for (std::uint32_t k = 0; k < kBlockDigits; ++k) {
    values[k] = static_cast<Digit>(2 * in[k]);
  }
  return WalkLanesBlock(values, carry, out);
}

// The whole walk in one run, when x is read in place: true with the digits
// appended to working; false, with nothing done, for a number in its file or
// values the run walk does not take.
bool DoubleInOneRun(const LongNumber& x, LongNumber& working) {
  DigitsRead read;
  if (!ReadInPlace(x, &read)) return false;
  const std::uint32_t lanes = BlockCount(read.count) * kBlockDigits;
  RunWalk run;
  Digit* values = RunValues(run);
  std::fill_n(values, lanes - read.count, Digit{0});
  Digit* doubled = values + (lanes - read.count);
  const Digit* digits = read.digits;
  for (std::uint32_t k = 0; k < read.count; ++k) {
    doubled[k] = static_cast<Digit>(2 * digits[k]);
  }
  Digit carry = 0;
  if (!WalkRun(run, lanes, 0, &carry)) return false;
  AppendRun(working, run.digits.data(), lanes);
  return true;
}

}  // namespace

LongNumber HalveNumber(const LongNumber& x) {
  return BuildInResultFrame(
      kNoScratchSlot, [&](Digit* bufferA, Digit* bufferB, LongNumber& working) {
        Digit remainder = 0;
        for (BlockCursor block(x.Count(), WalkOrder::kMostSignificantFirst);
             block.Next();) {
          block.Read(x, bufferA);
          remainder = HalveBlock(bufferA, bufferB, remainder);
          AppendBlock(working, bufferB);
        }
        // The blocks went in most significant first: their bytes are reversed
        // into working order. The number stays in working order also when the
        // reversal could not be made.
        static_cast<void>(ReverseStoredBytes(working));
      });
}

LongNumber DoubleNumber(const LongNumber& x) {
  return BuildInResultFrame(
      kNoScratchSlot, [&](Digit* bufferA, Digit* bufferB, LongNumber& working) {
        if (DoubleInOneRun(x, working)) return;
        Digit carry = 0;
        for (BlockCursor block(x.Count(), WalkOrder::kLeastSignificantFirst);
             block.Next();) {
          block.Read(x, bufferA);
          carry = DoubleBlock(bufferA, bufferB, carry);
          AppendBlock(working, bufferB);
        }
      });
}
