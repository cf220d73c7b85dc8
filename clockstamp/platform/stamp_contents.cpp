// Replacing the held stamp file's contents, written once over the backends'
// primitives. Every step is ordered so that a failure, and a system that
// refuses every change from some step on (a file system turned read-only),
// leaves the file holding its old contents, the new stamp, or nothing; never
// a mix that reads as a third minute ("36" from a "3" under the "6" of "16").
//
//  - A stamp at least as long as the old contents covers them all: it is
//    written and no cut is needed, so a file system that cannot cut a file
//    (or a cut that fails) still gets the stamp. A write that fails is undone
//    (see PutBack).
//  - Before a shorter stamp the file is emptied first, since writing first
//    would leave the new digits before the old ones until the cut ("79" from
//    a "7" over "59"). A failed emptying leaves the file as it was; a write
//    that fails after it puts the old bytes back whole, or leaves the file
//    empty when even that fails. Every stamp is short enough for its bytes to
//    be kept to put back, and a write that cannot be made at all (a
//    file-size limit) is found out before the emptying (see
//    ReplaceShorterStamp).
//  - Old contents longer than any stamp (text, not a minute) cannot all be
//    kept: the stamp is written over their start and the file cut after, and
//    a failed cut or write puts back the bytes the stamp covered.
//  - A file opened for writing alone has no old bytes to put back: it is
//    emptied before a shorter stamp too, and a write into it that got part of
//    the way empties it again.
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

// Old contents of a stamp's size at most, longer than the new stamp: all of
// them are kept, the file is emptied, and the stamp written into it. First
// the old bytes the stamp will take the place of are written over themselves,
// which changes nothing but shows that a write of the stamp's length can be
// made now: a file-size limit or a full disk then refuses it while the file
// still holds its old contents, rather than after it was emptied. A write
// that fails after the emptying puts the old bytes back whole (the file was
// empty, so that also gives it its old length); when that fails as well, the
// file stays empty.
[[nodiscard]] bool ReplaceShorterStamp(const StampFile& file,
                                       std::span<const std::uint8_t> bytes,
                                       std::uint64_t oldSize) noexcept {
  std::array<std::uint8_t, kMaxStampBytes> old{};
  std::size_t oldBytes = 0;
  const std::span<std::uint8_t> all(old.data(),
                                    static_cast<std::size_t>(oldSize));
  std::size_t probed = 0;
  if (!ReadFromStart(file, all, oldBytes) || oldBytes != all.size() ||
      !WriteAllFromStart(file, all.first(bytes.size()), probed) ||
      !stampsys::SetFileSize(file, 0)) {
    return false;
  }
  std::size_t written = 0;
  if (WriteAllFromStart(file, bytes, written)) return true;
  std::size_t restored = 0;
  if (!WriteAllFromStart(file, all, restored)) Empty(file);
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
  if (bytes.size() < oldSize && oldSize <= kMaxStampBytes) {
    return ReplaceShorterStamp(file, bytes, oldSize);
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
