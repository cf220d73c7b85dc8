// Reading the leading digit of a number's first block.
#include "arith/sign_probes.h"

#include "arith/result_frame.h"
#include "diagnostics/diag_log.h"
#include "storage/digit_transfer.h"
#include "storage/number_state.h"

namespace {

struct LeadingDigit {
  Digit digit = 0;
  std::uint32_t position = kNoLeadingDigit;
};

// Scans positions 0..99 of x through a scratch buffer. False (logged) when no
// buffer is free.
[[nodiscard]] bool FindLeadingDigit(const LongNumber& x, LeadingDigit* found) {
  Digit* buffer = AllocSlot(SlotKind::kSmall);
  if (buffer == nullptr) {
    WriteLogRecord(kNoScratchSlot);
    return false;
  }
  *found = LeadingDigit{};
  if (x.count != 0) {
    // A failed read (logged when a file read fails) does not stop the scan.
    static_cast<void>(ReadDigitRange(x, 0, kBlockDigits - 1, buffer));
    // In working order position p of the block sits at index 99 - p.
    for (std::uint32_t p = 0; p < kBlockDigits; ++p) {
      const Digit d = buffer[kBlockDigits - 1 - p];
      if (d != 0) {
        *found = LeadingDigit{d, p};
        break;
      }
    }
  }
  FreeSlot(buffer, SlotKind::kSmall);
  return true;
}

}  // namespace

bool ProbeTopDigit(const LongNumber& x, Digit* digit, std::uint32_t* position) {
  *digit = 1;
  *position = 1;
  if (!InWorkingOrder(x)) return true;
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
