// Decimal formatting into UTF-16 code units and their little-endian encoding.
#include "clockstamp/utf16_decimal.h"

#include <array>
#include <limits>

namespace {

// Room for every digit of the widest long and its sign.
constexpr std::size_t kMaxLongChars =
    std::numeric_limits<unsigned long>::digits10 + 2;

// The magnitude as unsigned, so that the most negative long needs no negation
// that overflows.
unsigned long MagnitudeOf(long value) {
  const auto bits = static_cast<unsigned long>(value);
  return value < 0 ? 0UL - bits : bits;
}

}  // namespace

int FormatLongUtf16(long value, std::span<char16_t> out) noexcept {
  std::array<char16_t, kMaxLongChars> reversed{};
  std::size_t count = 0;
  unsigned long rest = MagnitudeOf(value);
  do {
    reversed[count++] = static_cast<char16_t>(u'0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) reversed[count++] = u'-';

  if (count + 1 > out.size()) {
    if (!out.empty()) out[0] = u'\0';
    return -1;
  }
  for (std::size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  out[count] = u'\0';
  return static_cast<int>(count);
}

std::size_t EncodeUtf16Le(std::span<const char16_t> units,
                          std::span<std::uint8_t> out) noexcept {
  if (out.size() / 2 < units.size()) return 0;
  std::size_t next = 0;
  for (const char16_t unit : units) {
    out[next++] = static_cast<std::uint8_t>(unit & 0xFFu);
    out[next++] = static_cast<std::uint8_t>(unit >> 8);
  }
  return next;
}
