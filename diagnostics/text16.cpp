// Text storage on the process heap and the printf-style formatter.
#include "diagnostics/text16.h"

#include <cstdlib>

#include "platform/platform.h"

// Does not return: abort ends the process, so TextStorageAlloc hands its callers only non-null
// blocks and they need no check.
void TextStorageExhausted() { std::abort(); }

void* TextStorageAlloc(std::size_t bytes) {
  void* block = PlatHeapAlloc(bytes);
  if (block == nullptr) TextStorageExhausted();
  return block;
}

void TextStorageFree(void* block) { PlatHeapFree(block); }

namespace {

// Digits of magnitude in the given base, most significant first, after a
// minus sign when negative.
Text16 DigitsOf(std::uint64_t magnitude, unsigned base, bool negative = false) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  // Enough for the bases used here: a 64-bit magnitude has at most 20 digits in base 10 and 16 in
  // base 16.
  char16_t reversed[24];
  int n = 0;
  // The body runs once even for zero, which therefore gives "0" and not an empty text.
  do {
    reversed[n++] = kDigits[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  Text16 out;
  if (negative) out.push_back(u'-');
  while (n > 0) out.push_back(reversed[--n]);
  return out;
}

// The text of one integer conversion, before padding to the field width.
Text16 ConvertInteger(char16_t conversion, std::int64_t value) {
  switch (conversion) {
    case u'd':
      if (value < 0) {
        // Adding 1 before negating keeps the most negative value in range: INT64_MIN becomes 2^63
        // - 1, and the last 1 is added as unsigned.
        return DigitsOf(static_cast<std::uint64_t>(-(value + 1)) + 1, 10, true);
      }
      return DigitsOf(static_cast<std::uint64_t>(value), 10);
    case u'u':
      // Only the low 32 bits count here and for hexadecimal, so -1 gives 4294967295 or FFFFFFFF.
      return DigitsOf(static_cast<std::uint32_t>(value), 10);
    default:  // 'X'
      return DigitsOf(static_cast<std::uint32_t>(value), 16);
  }
}

// Pads to width: zeros go after a minus sign, spaces in front.
void AppendPadded(Text16* out, const Text16& text, std::size_t width,
                  bool zeroPad) {
  // The width is a minimum; longer text is never cut.
  if (text.size() >= width) {
    out->append(text);
    return;
  }
  const std::size_t fill = width - text.size();
  if (zeroPad) {
    // The sign goes out before the zeros and is then skipped in the text: "-5" at width 4 becomes
    // "-005".
    const bool negative = !text.empty() && text[0] == u'-';
    if (negative) out->push_back(u'-');
    out->append(fill, u'0');
    out->append(text, negative ? 1 : 0);
  } else {
    out->append(fill, u' ');
    out->append(text);
  }
}

}  // namespace

Text16 FormatText(std::u16string_view format,
                  std::initializer_list<FormatArg> args) {
  Text16 out;
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%' || i + 1 == format.size()) {
      out.push_back(format[i]);
      continue;
    }
    ++i;
    if (format[i] == u'%') {
      out.push_back(u'%');
      continue;
    }
    bool zeroPad = false;
    // Only the first zero is the flag: "%08lX" gives zero padding, width 8, a skipped 'l' and
    // conversion 'X'.
    if (format[i] == u'0') zeroPad = true, ++i;
    std::size_t width = 0;
    while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') {
      width = width * 10 + (format[i++] - u'0');
    }
    while (i < format.size() && format[i] == u'l') ++i;
    // A conversion cut short or left without an argument ends the formatting; the rest of the
    // format is dropped and the text so far returned.
    if (i == format.size() || next == args.end()) break;
    const char16_t conversion = format[i];
    const FormatArg& arg = *next++;
    if (conversion == u's') {
      Text16 text(arg.text.data(), arg.text.size());
      AppendPadded(&out, text, width, false);
    } else {
      AppendPadded(&out, ConvertInteger(conversion, arg.number), width,
                   zeroPad);
    }
  }
  return out;
}
