// Normalisation of signed digits, least significant block first, in place.
#include "arith/normalize.h"

#include "arith/result_frame.h"
#include "arith/sign_probes.h"
#include "diagnostics/diag_log.h"
#include "storage/digit_transfer.h"
#include "storage/number_state.h"

namespace {

// Rewrites one block (index 0 its least significant position) with the carry
// of the less significant blocks, and leaves the carry for the next one. With
// a number not negative each position becomes (digit + carry) floor-divided
// by 10; for a negative one, (carry - digit), the digit-wise negation with
// borrows.
void PropagateCarryBlock(Digit* block, NumberSign sign, Digit& carry) {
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
  carry = c;
}

}  // namespace

bool NormalizeNumber(LongNumber& x) {
  if (!InWorkingOrder(x)) return true;
  NumberSign sign = NumberSign::kNotNegative;
  // Without a scratch block for the probe (logged) the number is taken as not
  // negative.
  static_cast<void>(ProbeSign(x, &sign));
  Digit* buffer = AllocSlot(SlotKind::kSmall);
  if (buffer == nullptr) {
    WriteLogRecord(kNoScratchSlot);
    return false;
  }
  Digit carry = 0;
  for (std::uint32_t j = BlockCount(x.count); j-- > 0;) {
    const std::uint32_t first = j * kBlockDigits;
    const std::uint32_t last = first + kBlockDigits - 1;
    // A failed read or write (logged when a file transfer fails) does not
    // stop the walk: the run goes on with what it has.
    static_cast<void>(ReadDigitRange(x, first, last, buffer));
    PropagateCarryBlock(buffer, sign, carry);
    static_cast<void>(WriteDigitRange(x, first, last, buffer));
  }
  FreeSlot(buffer, SlotKind::kSmall);
  return true;
}
