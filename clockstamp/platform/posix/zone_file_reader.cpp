// The zone-file reader. A zone file is a 44-byte header ("TZif", a version
// byte, 15 reserved bytes, six big-endian 32-bit counts) and the data those
// counts size, in this order:
//
//   transition times     transitions x time size (4 bytes in version 1)
//   transition types     transitions x 1, each an index into the types
//   local time types     types x 6: UT offset (signed 32-bit), isdst (0 or
//                        1), index of the abbreviation in the names
//   abbreviations        nameBytes
//   leap seconds         leapSeconds x (time size + 4)
//   standard indicators  standardIndicators x 1 (0, or one per type)
//   UT indicators        utIndicators x 1 (0, or one per type)
//
// From version 2 on a second header and data block with 8-byte times follow
// the first, and then a footer: a newline, a rule in the form of TZ for the
// times after the last transition (possibly empty), a newline. A loader that
// knows the second block reads it alone, so the first block is only skipped.
#include "clockstamp/platform/posix/zone_file_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "clockstamp/platform/posix/retry_on_signal.h"
#include "clockstamp/platform/system_calls.h"

namespace {

constexpr std::size_t kHeaderBytes = 44;
constexpr std::size_t kCountsAt = 20;
constexpr std::uint64_t kTypeBytes = 6;
constexpr std::uint64_t kFirstTimeBytes = 4;
constexpr std::uint64_t kLaterTimeBytes = 8;
constexpr std::uint64_t kLeapCorrectionBytes = 4;
// A transition's type index is one byte, so a zone has 1 to 256 types.
constexpr std::uint32_t kMostTypes = 256;
// The longest footer read. Every rule for UTC is far shorter, and a longer
// one is not read (and not trusted) at all.
constexpr std::size_t kMostFooterBytes = 64;
// How many index bytes or type records are checked per read.
constexpr std::size_t kChunkBytes = 32 * kTypeBytes;

// The six counts of a header, in file order.
struct ZoneCounts {
  std::uint32_t utIndicators = 0;
  std::uint32_t standardIndicators = 0;
  std::uint32_t leapSeconds = 0;
  std::uint32_t transitions = 0;
  std::uint32_t types = 0;
  std::uint32_t nameBytes = 0;
};

// The data block a loader reads: its counts, where it starts, the size of its
// times, and whether a footer follows it.
struct ZoneBlock {
  ZoneCounts counts;
  std::uint64_t start = 0;
  std::uint64_t timeBytes = kFirstTimeBytes;
  bool hasFooter = false;
};

std::uint32_t BigEndian32(const std::uint8_t* bytes) noexcept {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// Reads up to `into.size()` bytes at `offset`; `got` tells how many there
// were before the end of the file.
[[nodiscard]] bool ReadAt(std::intptr_t file, std::uint64_t offset,
                          std::span<std::uint8_t> into,
                          std::size_t& got) noexcept {
  got = 0;
  while (got < into.size()) {
    std::size_t now = 0;
    const bool read = RetryOnSignal([file, offset, into, got, &now] {
      return StampSystem().readAt(file, offset + got, into.data() + got,
                                  into.size() - got, &now);
    });
    if (!read) return false;
    if (now == 0) break;
    got += now;
  }
  return true;
}

// Reads exactly `into.size()` bytes at `offset`; false when the file ends
// first or cannot be read.
[[nodiscard]] bool ReadExactlyAt(std::intptr_t file, std::uint64_t offset,
                                 std::span<std::uint8_t> into) noexcept {
  std::size_t got = 0;
  return ReadAt(file, offset, into, got) && got == into.size();
}

// Reads the header at `offset`; false unless it is one.
[[nodiscard]] bool ReadHeader(std::intptr_t file, std::uint64_t offset,
                              ZoneCounts& counts,
                              std::uint8_t& version) noexcept {
  std::array<std::uint8_t, kHeaderBytes> header{};
  if (!ReadExactlyAt(file, offset, header) ||
      std::memcmp(header.data(), "TZif", 4) != 0) {
    return false;
  }
  version = header[4];
  const std::uint8_t* field = header.data() + kCountsAt;
  counts.utIndicators = BigEndian32(field);
  counts.standardIndicators = BigEndian32(field + 4);
  counts.leapSeconds = BigEndian32(field + 8);
  counts.transitions = BigEndian32(field + 12);
  counts.types = BigEndian32(field + 16);
  counts.nameBytes = BigEndian32(field + 20);
  return true;
}

// Where each section of a block starts, as offsets from the block's start.
std::uint64_t TransitionTypesAt(const ZoneBlock& block) noexcept {
  return std::uint64_t{block.counts.transitions} * block.timeBytes;
}
std::uint64_t TypesAt(const ZoneBlock& block) noexcept {
  return TransitionTypesAt(block) + block.counts.transitions;
}
std::uint64_t BlockBytes(const ZoneBlock& block) noexcept {
  const ZoneCounts& c = block.counts;
  return TypesAt(block) + std::uint64_t{c.types} * kTypeBytes + c.nameBytes +
         std::uint64_t{c.leapSeconds} *
             (block.timeBytes + kLeapCorrectionBytes) +
         c.standardIndicators + c.utIndicators;
}

// Finds the block a loader reads: the only one of a version 1 file, the second
// of any later version (a loader takes every version byte but 0 as one that
// has the second block).
[[nodiscard]] bool LocateBlock(std::intptr_t file, ZoneBlock& block) noexcept {
  std::uint8_t version = 0;
  if (!ReadHeader(file, 0, block.counts, version)) return false;
  block.start = kHeaderBytes;
  if (version == 0) return true;
  const std::uint64_t second = block.start + BlockBytes(block);
  std::uint8_t laterVersion = 0;
  if (!ReadHeader(file, second, block.counts, laterVersion)) return false;
  block.start = second + kHeaderBytes;
  block.timeBytes = kLaterTimeBytes;
  block.hasFooter = true;
  return true;
}

// The counts a loader accepts: 1 to 256 types, abbreviations for them, and
// each set of indicators absent or one per type.
[[nodiscard]] bool CountsAgree(const ZoneCounts& c) noexcept {
  const auto onePerTypeOrNone = [&c](std::uint32_t count) {
    return count == 0 || count == c.types;
  };
  return c.types >= 1 && c.types <= kMostTypes && c.nameBytes >= 1 &&
         onePerTypeOrNone(c.standardIndicators) &&
         onePerTypeOrNone(c.utIndicators);
}

// Every transition names a type that exists.
[[nodiscard]] bool TransitionTypesExist(std::intptr_t file,
                                        const ZoneBlock& block) noexcept {
  std::array<std::uint8_t, kChunkBytes> chunk{};
  const std::uint64_t at = block.start + TransitionTypesAt(block);
  for (std::uint64_t done = 0; done < block.counts.transitions;) {
    const auto now = static_cast<std::size_t>(
        std::min<std::uint64_t>(chunk.size(), block.counts.transitions - done));
    const std::span<std::uint8_t> indices(chunk.data(), now);
    if (!ReadExactlyAt(file, at + done, indices)) return false;
    for (const std::uint8_t index : indices) {
      if (index >= block.counts.types) return false;
    }
    done += now;
  }
  return true;
}

// Every type is UTC+0, with a daylight flag of 0 or 1 and an abbreviation
// inside the names.
[[nodiscard]] bool EveryTypeIsUniversal(std::intptr_t file,
                                        const ZoneBlock& block) noexcept {
  constexpr std::size_t kTypesPerRead = kChunkBytes / kTypeBytes;
  std::array<std::uint8_t, kTypesPerRead * kTypeBytes> chunk{};
  const std::uint64_t at = block.start + TypesAt(block);
  for (std::uint32_t done = 0; done < block.counts.types;) {
    const auto now = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(kTypesPerRead, block.counts.types - done));
    const std::span<std::uint8_t> records(chunk.data(), now * kTypeBytes);
    if (!ReadExactlyAt(file, at + done * kTypeBytes, records)) return false;
    for (std::size_t i = 0; i < now; ++i) {
      const std::uint8_t* type = records.data() + i * kTypeBytes;
      if (BigEndian32(type) != 0 || type[4] > 1 ||
          type[5] >= block.counts.nameBytes) {
        return false;
      }
    }
    done += now;
  }
  return true;
}

// The block's last byte is there, so every section of it is present in full.
[[nodiscard]] bool BlockIsWhole(std::intptr_t file,
                                const ZoneBlock& block) noexcept {
  std::array<std::uint8_t, 1> last{};
  return ReadExactlyAt(file, block.start + BlockBytes(block) - 1, last);
}

bool IsLetter(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Skips a zone abbreviation as a rule writes it: three or more letters, or
// three or more letters, digits and signs in angle brackets.
[[nodiscard]] bool SkipAbbreviation(std::string_view& rule) noexcept {
  std::size_t length = 0;
  if (!rule.empty() && rule.front() == '<') {
    const std::size_t close = rule.find('>');
    if (close == std::string_view::npos || close < 4) return false;
    for (const char c : rule.substr(1, close - 1)) {
      if (!IsLetter(c) && !IsDigit(c) && c != '+' && c != '-') return false;
    }
    length = close + 1;
  } else {
    while (length < rule.size() && IsLetter(rule[length])) ++length;
    if (length < 3) return false;
  }
  rule.remove_prefix(length);
  return true;
}

// Whether the rest of a rule is an offset of zero, "0", "+00", "-0:00:00"
// and the like, with nothing after it: no daylight time.
[[nodiscard]] bool IsZeroOffsetAlone(std::string_view offset) noexcept {
  if (!offset.empty() && (offset.front() == '+' || offset.front() == '-')) {
    offset.remove_prefix(1);
  }
  constexpr int kFields = 3;  // hours, minutes, seconds
  for (int field = 0; field < kFields; ++field) {
    std::size_t digits = 0;
    while (digits < offset.size() && offset[digits] == '0') ++digits;
    if (digits == 0 || digits > 2) return false;
    offset.remove_prefix(digits);
    if (offset.empty()) return true;
    if (offset.front() != ':') return false;
    offset.remove_prefix(1);
  }
  return false;
}

// The footer agrees with UTC types: an empty rule (the types alone decide) or
// a rule of standard time only, at offset zero.
[[nodiscard]] bool FooterIsUniversal(std::intptr_t file,
                                     const ZoneBlock& block) noexcept {
  std::array<std::uint8_t, kMostFooterBytes> footer{};
  std::size_t got = 0;
  if (!ReadAt(file, block.start + BlockBytes(block), footer, got) || got < 2 ||
      footer[0] != '\n') {
    return false;
  }
  const std::string_view text(reinterpret_cast<const char*>(footer.data()),
                              got);
  const std::size_t end = text.find('\n', 1);
  if (end == std::string_view::npos) return false;
  std::string_view rule = text.substr(1, end - 1);
  if (rule.empty()) return true;
  return SkipAbbreviation(rule) && IsZeroOffsetAlone(rule);
}

}  // namespace

bool ZoneFileDeclaresLocalTimes(std::intptr_t file) noexcept {
  ZoneBlock block;
  return LocateBlock(file, block) && block.counts.types >= 1;
}

bool IsUniversalZoneFile(std::intptr_t file) noexcept {
  ZoneBlock block;
  if (!LocateBlock(file, block) || !CountsAgree(block.counts)) return false;
  if (!TransitionTypesExist(file, block) ||
      !EveryTypeIsUniversal(file, block) || !BlockIsWhole(file, block)) {
    return false;
  }
  return !block.hasFooter || FooterIsUniversal(file, block);
}
