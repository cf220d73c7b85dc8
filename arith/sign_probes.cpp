// Reading the leading digit of a number's first block.
#include "arith/sign_probes.h"

#include "arith/block_size.h"
#include "storage/digit_transfer.h"
#include "storage/work_pool.h"

namespace {

struct LeadingDigit {
  Digit digit = 0;
  std::uint32_t position = kNoLeadingDigit;
};

// Scans positions 0..99 of x through a scratch buffer. False (logged) when no
// buffer is free.
[[nodiscard]] bool FindLeadingDigit(const LongNumber& x, LeadingDigit* found) {
  const ScratchBlock buffer = TakeScratchBlock(kNoScratchSlot);
  if (buffer.Empty()) return false;
  *found = LeadingDigit{};
  if (x.Count() == 0) return true;
  // A failed read (logged when a file read fails) does not stop the scan.
  static_cast<void>(ReadDigitRange(x, 0, kBlockDigits - 1, buffer.Get()));
  // In working order position p of the block sits at index 99 - p.
  for (std::uint32_t p = 0; p < kBlockDigits; ++p) {
    const Digit d = buffer.Get()[kBlockDigits - 1 - p];
    if (d != 0) {
      *found = LeadingDigit{d, p};
      break;
    }
  }
  return true;
}

}  // namespace

bool ProbeTopDigit(const LongNumber& x, Digit* digit, std::uint32_t* position) {
  *digit = 1;
  *position = 1;
  if (!x.InWorkingOrder()) return true;
  LeadingDigit found;
  if (!FindLeadingDigit(x, &found)) return false;
  *digit = found.digit;
  *position = found.position;
  return true;
}

bool ProbeSign(const LongNumber& x, NumberSign* sign) {
  LeadingDigit found;
  if (!FindLeadingDigit(x, &found)) return false;
  *sign = found.digit < 0 ? NumberSign::kNegative : NumberSign::kNotNegative;
  return true;
}
