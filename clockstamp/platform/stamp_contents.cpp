// Replacing the held stamp file's contents, written once over the backends'
// primitives. Every step that can fail is ordered so that the file then holds
// its old contents, the new stamp, or nothing; never a mix that could read as
// a third minute ("36" from a "3" under a "6" of a "16").
//
//  - A stamp at least as long as the old contents covers them all: it is
//    written and no cut is needed, so a file system that cannot cut a file
//    (or a cut that fails) still gets the stamp.
//  - A shorter stamp is written over the start and the file cut to its length
//    after. When the cut fails, the old bytes the stamp covered go back; the
//    file's length never changed, so that alone restores the old contents.
//  - A failed write is undone by putting back only what can be put back
//    whole: a file the write made longer is first cut back to its old length,
//    and the old bytes go back only once that worked. Where putting back fails
//    too, the file is emptied, which reads as no stamp at all.
//  - A file opened for writing alone has no old bytes to put back. Before a
//    shorter stamp it is emptied first (a failure there leaves it untouched);
//    a write into it that got part of the way empties it again.
#include <algorithm>
#include <array>

#include "clockstamp/platform/backend.h"

namespace {

// Writes all of `bytes` from offset 0, resuming after short writes. `done`
// tells how many bytes reached the file, those of a write that failed after
// moving some of them included.
[[nodiscard]] bool WriteAllFromStart(const StampFile& file,
                                     std::span<const std::uint8_t> bytes,
                                     std::size_t& done) noexcept {
  done = 0;
  while (done < bytes.size()) {
    std::size_t moved = 0;
    const bool wrote =
        stampsys::WriteOnceAt(file, done, bytes.subspan(done), moved);
    done += std::min(moved, bytes.size() - done);
    if (!wrote || moved == 0) return false;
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

// The last resort when neither the old contents nor the new stamp can be had
// whole: no stamp reads as no minute, where a mix would read as a wrong one.
// Best effort: when the file cannot even be emptied nothing else remains.
void Empty(const StampFile& file) noexcept {
  static_cast<void>(stampsys::SetFileSize(file, 0));
}

// After a failed replacement of a file that could be read: `written` bytes of
// the new stamp reached the file, over the first bytes of `old` (the file's
// first bytes before, as many as the stamp covers) and, when the file was
// shorter than the stamp, past its old end.
void PutBack(const StampFile& file, std::span<const std::uint8_t> old,
             std::size_t written, std::uint64_t oldSize) noexcept {
  if (written == 0) return;
  // A file the write made longer gets its old length back first: the old
  // bytes alone would leave the tail of the new ones behind them.
  if (written > oldSize && !stampsys::SetFileSize(file, oldSize)) return;
  std::size_t restored = 0;
  if (!WriteAllFromStart(file, old.first(std::min(written, old.size())),
                         restored)) {
    Empty(file);
  }
}

// A file that may not be read: no old bytes to put back, so an old contents
// longer than the stamp is cut away before the stamp goes in.
[[nodiscard]] bool ReplaceUnreadContents(const StampFile& file,
                                         std::span<const std::uint8_t> bytes,
                                         std::uint64_t oldSize) noexcept {
  if (bytes.size() < oldSize && !stampsys::SetFileSize(file, 0)) return false;
  std::size_t written = 0;
  if (WriteAllFromStart(file, bytes, written)) return true;
  // "4" of "42", or "7" over "59" read as "79", would be a stamp of the
  // wrong minute; an empty file is none.
  if (written > 0) Empty(file);
  return false;
}

}  // namespace

bool ReplaceStampContents(StampFile& file,
                          std::span<const std::uint8_t> bytes) noexcept {
  if (file.handle == kNoStampHandle || bytes.size() > kMaxStampBytes) {
    return false;
  }
  std::uint64_t oldSize = 0;
  if (!stampsys::FileSize(file, oldSize)) return false;
  if (file.access == StampAccess::kWriteOnly) {
    return ReplaceUnreadContents(file, bytes, oldSize);
  }

  // The old bytes the new ones will cover, kept to put back.
  std::array<std::uint8_t, kMaxStampBytes> old{};
  std::size_t oldBytes = 0;
  if (!ReadFromStart(file, std::span(old.data(), bytes.size()), oldBytes)) {
    return false;
  }

  std::size_t written = 0;
  const bool cutNeeded = bytes.size() < oldSize;
  if (WriteAllFromStart(file, bytes, written) &&
      (!cutNeeded || stampsys::SetFileSize(file, bytes.size()))) {
    return true;
  }
  PutBack(file, std::span<const std::uint8_t>(old.data(), oldBytes), written,
          oldSize);
  return false;
}
