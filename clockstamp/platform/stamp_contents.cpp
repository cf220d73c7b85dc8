// Replacing the held stamp file's contents, written once over the backends'
// primitives: the new bytes go over the old ones first and the file is cut to
// their length after. When either step fails, the old bytes go back over what
// was overwritten and the old length is restored, so a failed write never
// loses the earlier stamp. A file opened for writing alone could not be read,
// so it has no old bytes to put back: it is left as it was when nothing
// reached it and emptied otherwise, never left holding part of a stamp.
#include <algorithm>
#include <array>

#include "clockstamp/platform/backend.h"

namespace {

// Writes all of `bytes` from offset 0, resuming after short writes. `done`
// tells how many bytes reached the file.
[[nodiscard]] bool WriteAllFromStart(const StampFile& file,
                                     std::span<const std::uint8_t> bytes,
                                     std::size_t& done) noexcept {
  done = 0;
  while (done < bytes.size()) {
    std::size_t moved = 0;
    if (!stampsys::WriteOnceAt(file, done, bytes.subspan(done), moved) ||
        moved == 0) {
      return false;
    }
    done += moved;
  }
  return true;
}

// Reads up to `into.size()` bytes from offset 0; `got` tells how many there
// were. The end of the file is not a failure.
[[nodiscard]] bool ReadFromStart(const StampFile& file,
                                 std::span<std::uint8_t> into,
                                 std::size_t& got) noexcept {
  got = 0;
  while (got < into.size()) {
    std::size_t moved = 0;
    if (!stampsys::ReadOnceAt(file, got, into.subspan(got), moved)) {
      return false;
    }
    if (moved == 0) break;
    got += moved;
  }
  return true;
}

// After a failed replacement of a file that could be read: the old bytes over
// what was overwritten (never past where the write itself got, so this fits
// wherever the write did), then the old length.
void PutBack(const StampFile& file, std::span<const std::uint8_t> old,
             std::size_t written, std::uint64_t oldSize) noexcept {
  std::size_t restored = 0;
  // Best effort: the replacement has failed already, and nothing better than
  // trying every step remains.
  static_cast<void>(WriteAllFromStart(
      file, old.first(std::min(written, old.size())), restored));
  static_cast<void>(stampsys::SetFileSize(file, oldSize));
}

}  // namespace

bool ReplaceStampContents(StampFile& file,
                          std::span<const std::uint8_t> bytes) noexcept {
  if (file.handle == kNoStampHandle || bytes.size() > kMaxStampBytes) {
    return false;
  }
  std::uint64_t oldSize = 0;
  if (!stampsys::FileSize(file, oldSize)) return false;

  // The old bytes the new ones will cover, kept to put back; none from a file
  // that may not be read.
  std::array<std::uint8_t, kMaxStampBytes> old{};
  std::size_t oldBytes = 0;
  if (file.access == StampAccess::kReadWrite &&
      !ReadFromStart(file, std::span(old.data(), bytes.size()), oldBytes)) {
    return false;
  }

  std::size_t written = 0;
  if (WriteAllFromStart(file, bytes, written) &&
      stampsys::SetFileSize(file, bytes.size())) {
    return true;
  }
  if (file.access == StampAccess::kReadWrite) {
    PutBack(file, std::span<const std::uint8_t>(old.data(), oldBytes), written,
            oldSize);
  } else if (written > 0) {
    // "4" of "42", or "7" over "59" read as "79", would be a stamp of the
    // wrong minute; an empty file is none. Best effort, as above.
    static_cast<void>(stampsys::SetFileSize(file, 0));
  }
  return false;
}
