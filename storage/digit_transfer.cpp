// Moving digit ranges in and out of long numbers, whether their digits lie in
// a large slot or in a temporary file, and growing numbers (with the spill
// from the slot into a file).
#include "storage/digit_transfer.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "diagnostics/diag_log.h"
#include "platform/platform.h"
#include "storage/checked_transfer.h"
#include "storage/number_access.h"
#include "storage/temp_file.h"

namespace {

// Where the stored part of a range lies: `bytes` stored bytes from byte
// `start` on, moved to or from buffer[bufferIndex ..]. Buffer entries outside
// that part stand for positions at or beyond count.
struct StoredPart {
  std::uint32_t start;
  std::uint32_t bytes;
  std::uint64_t bufferIndex;
};

// Digits in the range first..last (first <= last, as a 64-bit count so that
// 0..2^32-1 does not wrap).
std::uint64_t RangeLength(std::uint32_t first, std::uint32_t last) {
  return std::uint64_t{last} - first + 1;
}

// Precondition: first <= last and first < count. The stored bytes are not
// reversed on the way: in working order buffer index k is position last-k,
// stored most significant first it is position first+k.
StoredPart FindStoredPart(const LongNumber& number, std::uint32_t first,
                          std::uint32_t last) {
  const std::uint32_t count = number.Count();
  const bool working = number.InWorkingOrder();
  if (last < count) {  // the whole range is stored
    const auto length = static_cast<std::uint32_t>(RangeLength(first, last));
    return {working ? count - 1 - last : first, length, 0};
  }
  // Positions first..count-1 are stored. In working order they are the
  // stored bytes 0.. and fill the end of the buffer; stored most significant
  // first they start at byte first and fill its beginning.
  const std::uint32_t stored = count - first;
  if (working) return {0, stored, RangeLength(first, last) - stored};
  return {first, stored, 0};
}

// Reads the stored part from the number's slot or file; logs a failed or
// short read. False when the digits are in a file that is not open.
[[nodiscard]] bool ReadStored(const LongNumber& number, const StoredPart& part,
                              Digit* to) {
  const NumberFields& fields = NumberAccess::Of(number);
  if (number.DigitsInSlot()) {
    std::memcpy(to, fields.slot + part.start, part.bytes);
    return true;
  }
  if (fields.file == kInvalidFile) return false;
  return CheckedReadAt(fields.file, part.start, to, part.bytes);
}

// Writes the stored part to the number's slot or file; logs a failed or short
// write. False when the digits are in a file that is not open.
[[nodiscard]] bool WriteStored(LongNumber& number, const StoredPart& part,
                               const Digit* from) {
  NumberFields& fields = NumberAccess::Of(number);
  if (number.DigitsInSlot()) {
    std::memcpy(fields.slot + part.start, from, part.bytes);
    return true;
  }
  if (fields.file == kInvalidFile) return false;
  return CheckedWriteAt(fields.file, part.start, from, part.bytes);
}

// Moves a number's digits out of its slot into a file of its own. On failure
// the number stays in its slot unchanged (a file it got stays attached).
[[nodiscard]] bool SpillSlot(LongNumber& number) {
  if (!OpenTempFile(number)) return false;
  NumberFields& fields = NumberAccess::Of(number);
  if (!CheckedWriteAt(fields.file, 0, fields.slot, fields.count)) return false;
  // The slot stays held; its content is no longer used.
  fields.store = NumberStore::kSpilled;
  return true;
}

// Appends to the number's file (made here for a number without one). The
// count grows by the bytes that reached the file, also on a short write.
[[nodiscard]] bool AppendToFile(LongNumber& number, std::uint32_t length,
                                const Digit* buffer) {
  if (!OpenTempFile(number)) return false;
  NumberFields& fields = NumberAccess::Of(number);
  std::uint32_t moved = 0;
  const bool written =
      CheckedWriteAt(fields.file, fields.count, buffer, length, &moved);
  fields.count += moved;
  return written;
}

}  // namespace

// first > last is a caller error: refused with false, the buffer untouched.
bool ReadDigitRange(const LongNumber& number, std::uint32_t first,
                    std::uint32_t last, Digit* buffer) {
  if (first > last) return false;
  const std::uint64_t length = RangeLength(first, last);
  if (first >= number.Count()) {  // nothing stored: no slot or file is touched
    std::memset(buffer, 0, length);
    return true;
  }
  const StoredPart part = FindStoredPart(number, first, last);
  // The zeros go in first, so they are in place even when the read fails.
  const std::uint64_t storedEnd = part.bufferIndex + part.bytes;
  std::memset(buffer, 0, part.bufferIndex);
  std::memset(buffer + storedEnd, 0, length - storedEnd);
  return ReadStored(number, part, buffer + part.bufferIndex);
}

// first > last is a caller error: refused with false, nothing written.
// Positions at or beyond count are skipped; the count never changes.
bool WriteDigitRange(LongNumber& number, std::uint32_t first,
                     std::uint32_t last, const Digit* buffer) {
  if (first > last) return false;
  if (first >= number.Count()) return true;  // also for a number with no digits
  const StoredPart part = FindStoredPart(number, first, last);
  return WriteStored(number, part, buffer + part.bufferIndex);
}

// The bytes land after the stored bytes whatever the order: in working order
// they become the most significant positions, stored most significant first the
// least significant. first > last, or a count that would pass 2^32-1, is
// refused with false and nothing appended.
bool AppendDigits(LongNumber& number, std::uint32_t first, std::uint32_t last,
                  const Digit* buffer) {
  if (first > last) return false;
  const std::uint64_t length = RangeLength(first, last);
  NumberFields& fields = NumberAccess::Of(number);
  if (fields.count + length > std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }
  const auto m = static_cast<std::uint32_t>(length);
  if (number.DigitsInSlot()) {
    if (std::uint64_t{fields.count} + m <= number.Capacity()) {
      std::memcpy(fields.slot + fields.count, buffer, m);
      fields.count += m;
      return true;
    }
    if (!SpillSlot(number)) return false;
  }
  return AppendToFile(number, m, buffer);
}
