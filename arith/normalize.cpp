// Normalisation of signed digits, least significant block first, in place.
#include "arith/normalize.h"

#include "arith/result_frame.h"
#include "arith/sign_probes.h"
#include "frame/diag_log.h"
#include "storage/digit_transfer.h"

std::uint32_t PropagateCarryBlock(Digit* block, const LongNumber& number,
                                  std::uint8_t sign, Digit& carry) {
  if (number.order == 1) return 0;
  Digit c = carry;
  for (std::uint32_t k = 0; k < kBlockDigits; ++k) {
    const auto v =
        static_cast<Digit>(sign == kNotNegative ? block[k] + c : c - block[k]);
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
  return 0;
}

std::uint32_t NormalizeNumber(LongNumber& x) {
  if (x.order == 1) return 0;
  std::uint8_t sign = kNotNegative;
  ProbeSign(x, &sign);
  Digit* buffer = AllocSlot(kSmallSlot);
  if (buffer == nullptr) {
    WriteLogRecord(u"LocalAlloc() function fail", 0, kErrorRecord);
    return 1;
  }
  Digit carry = 0;
  for (std::uint32_t j = BlockCount(x.count); j-- > 0;) {
    const std::uint32_t first = j * kBlockDigits;
    const std::uint32_t last = first + kBlockDigits - 1;
    ReadDigitRange(x, first, last, buffer);
    PropagateCarryBlock(buffer, x, sign, carry);
    WriteDigitRange(x, first, last, buffer);
  }
  FreeSlot(buffer, kSmallSlot);
  return 0;
}
