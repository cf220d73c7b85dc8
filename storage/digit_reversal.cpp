// Reversing the stored bytes of a long number and toggling its order, so that
// every position keeps its digit while the storage direction flips.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "diagnostics/diag_log.h"
#include "platform/platform.h"
#include "storage/checked_transfer.h"
#include "storage/digit_reversal.h"
#include "storage/number_access.h"
#include "storage/temp_file.h"

namespace {

// A file number is reversed through one small-slot buffer, a block at a time.
constexpr std::uint32_t kBlockBytes = kSmallSlotBytes;

// Reverses bytes[0..n) in place: 8-byte words from both ends, each word's
// bytes reversed in a register and the two words exchanged, then the middle
// byte by byte. The same bytes as a plain reversal, several times faster.
void ReverseBytes(Digit* bytes, std::uint32_t n) {
  constexpr std::uint32_t kWord = sizeof(std::uint64_t);
  std::uint32_t low = 0;
  std::uint32_t high = n;
  while (high - low >= 2 * kWord) {
    std::uint64_t front = 0;
    std::uint64_t back = 0;
    std::memcpy(&front, bytes + low, kWord);
    std::memcpy(&back, bytes + high - kWord, kWord);
    front = __builtin_bswap64(front);
    back = __builtin_bswap64(back);
    std::memcpy(bytes + low, &back, kWord);
    std::memcpy(bytes + high - kWord, &front, kWord);
    low += kWord;
    high -= kWord;
  }
  std::reverse(bytes + low, bytes + high);
}

void ToggleOrder(LongNumber& number) {
  NumberFields& fields = NumberAccess::Of(number);
  fields.mostSignificantFirst = !fields.mostSignificantFirst;
}

// Reads `bytes` bytes of the number's file at `offset`; logs a failed or
// short read.
[[nodiscard]] bool ReadBlock(const LongNumber& number, std::uint64_t offset,
                             std::uint32_t bytes, Digit* block) {
  return CheckedReadAt(NumberAccess::Of(number).file, offset, block, bytes);
}

[[nodiscard]] bool WriteBlock(LongNumber& number, std::uint64_t offset,
                              std::uint32_t bytes, const Digit* block) {
  return CheckedWriteAt(NumberAccess::Of(number).file, offset, block, bytes);
}

// Writes the number's count bytes into `reversed`'s file in reverse: block i
// of the output (bytes 100*i..) is the i-th block from the end of the input,
// reversed; the last, possibly shorter block comes from the start of the
// input. The number itself is only read.
[[nodiscard]] bool WriteReversedBlocks(const LongNumber& number,
                                       LongNumber& reversed, Digit* block) {
  const std::uint64_t count = number.Count();
  const std::uint64_t blocks = (count + kBlockBytes - 1) / kBlockBytes;
  for (std::uint64_t i = 0; i < blocks; ++i) {
    const bool lastBlock = i + 1 == blocks;
    const auto bytes = static_cast<std::uint32_t>(
        lastBlock ? count - kBlockBytes * (blocks - 1) : kBlockBytes);
    const std::uint64_t from = lastBlock ? 0 : count - kBlockBytes * (i + 1);
    if (!ReadBlock(number, from, bytes, block)) return false;
    ReverseBytes(block, bytes);
    if (!WriteBlock(reversed, kBlockBytes * i, bytes, block)) return false;
  }
  return true;
}

// Reverses the bytes of a number whose digits are in its open file through a
// second temporary file that is copied back whole. The number keeps its own
// file handle and name. A failure while the second file is written leaves the
// number's bytes as they were; the copy back can fail part-way and leave them
// changed (see ReverseDigits). The working number's end closes and deletes
// the second file.
[[nodiscard]] bool ReverseThroughFile(LongNumber& number) {
  // Only the working number's file is used; the slot it may take comes with
  // the ordinary creation of a number.
  LongNumber reversed = CreateNumber();
  if (!OpenTempFile(reversed)) return false;
  ScratchBlock block = TakeScratchBlock(kNoSlotMisspelt);
  if (block.Empty()) return false;
  bool done = WriteReversedBlocks(number, reversed, block.Get());
  if (done && !PlatCopyFileData(NumberAccess::Of(reversed).file,
                                NumberAccess::Of(number).file)) {
    WriteLogRecord(kCloneCopyFailed);
    done = false;
  }
  block.Release();  // before the working number ends
  return done;
}

// Reverses the stored bytes wherever they are, order unchanged: true when
// done, false when it failed (logged where a call failed; what the bytes are
// then is said at ReverseDigits).
[[nodiscard]] bool ReverseBytesOf(LongNumber& number) {
  const NumberFields& fields = NumberAccess::Of(number);
  if (number.DigitsInSlot()) {
    ReverseBytes(fields.slot, fields.count);
    return true;
  }
  if (fields.file == kInvalidFile) return false;  // nothing changes
  return ReverseThroughFile(number);
}

}  // namespace

bool ReverseDigits(LongNumber& number) {
  if (!ReverseBytesOf(number)) return false;
  ToggleOrder(number);
  return true;
}

bool ReverseStoredBytes(LongNumber& number) { return ReverseBytesOf(number); }
