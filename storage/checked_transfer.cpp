// Positioned transfers with their failure records.
#include "storage/checked_transfer.h"

#include "diagnostics/diag_log.h"

bool CheckedReadAt(PlatFile file, std::uint64_t offset, void* to,
                   std::uint32_t bytes) {
  std::uint32_t moved = 0;
  const bool read = PlatReadAt(file, offset, to, bytes, &moved);
  // Taken before anything else can overwrite it.
  const std::uint32_t error = PlatLastError();
  // Success alone is not enough: a read of 100 bytes that moves only 60 is logged and refused.
  if (read && moved == bytes) return true;
  WriteLogRecord(kReadFileFailed, error);
  return false;
}

bool CheckedWriteAt(PlatFile file, std::uint64_t offset, const void* from,
                    std::uint32_t bytes, std::uint32_t* moved) {
  std::uint32_t written = 0;
  const bool ok = PlatWriteAt(file, offset, from, bytes, &written);
  const std::uint32_t error = PlatLastError();
  // Stored before the outcome is tested, so a short write reports its bytes too: AppendToFile adds
  // them to the number's count, and MoveSlotDigitsToFile takes them as the whole count.
  if (moved != nullptr) *moved = written;
  if (ok && written == bytes) return true;
  WriteLogRecord(kWriteFileFailed, error);
  return false;
}
