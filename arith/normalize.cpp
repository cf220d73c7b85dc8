// Normalisation of signed digits, least significant block first, in place.
#include "arith/normalize.h"

#include "arith/block_cursor.h"
#include "arith/block_size.h"
#include "arith/sign_probes.h"
#include "storage/work_pool.h"

namespace {

// Rewrites one block (index 0 its least significant position) with the carry
// of the less significant blocks, and returns the carry for the next one.
// Each position takes v = digit + carry for a number not negative, and
// v = carry - digit (the digit-wise negation, with borrows) for a negative
// one; it keeps the remainder of v floor-divided by 10, a digit in 0..9, and
// the quotient is the carry into the next position.
Digit PropagateCarryBlock(Digit* block, NumberSign sign, Digit carry) {
  Digit c = carry;
  for (std::uint32_t k = 0; k < kBlockDigits; ++k) {
    const auto v = static_cast<Digit>(
        sign == NumberSign::kNotNegative ? block[k] + c : c - block[k]);
    auto q = static_cast<Digit>(v / 10);
    auto d = static_cast<Digit>(v - 10 * q);
    if (d < 0) {  // round the quotient down so the digit lands in 0..9
      d = static_cast<Digit>(d + 10);
      q = static_cast<Digit>(q - 1);
    }
    block[k] = d;
    c = q;
  }
  return c;
}

}  // namespace

bool NormalizeNumber(LongNumber& x) {
  if (!x.InWorkingOrder()) return true;
  NumberSign sign = NumberSign::kNotNegative;
  // Without a scratch block for the probe (logged) the number is taken as not
  // negative.
  static_cast<void>(ProbeSign(x, &sign));
  const ScratchBlock buffer = TakeScratchBlock(kNoScratchSlot);
  if (buffer.Empty()) return false;
  Digit carry = 0;
  for (BlockCursor block(x.Count(), WalkOrder::kLeastSignificantFirst);
       block.Next();) {
    block.Read(x, buffer.Get());
    carry = PropagateCarryBlock(buffer.Get(), sign, carry);
    block.Write(x, buffer.Get());
  }
  return true;
}
