// UTF-16 <-> UTF-8 path conversion with escaped raw bytes (see the header).
#include "platform/posix/posix_names.h"

namespace {

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Length of the valid UTF-8 sequence starting at s[i] (decoded into *c), or 0.
std::size_t DecodeUtf8(const std::string& s, std::size_t i, char32_t* c) {
  const auto byte = [&](std::size_t k) {
    return static_cast<unsigned char>(s[k]);
  };
  const unsigned char b0 = byte(i);
  std::size_t length;
  char32_t value;
  if (b0 < 0x80) return *c = b0, 1;
  if ((b0 & 0xE0) == 0xC0)
    length = 2, value = b0 & 0x1F;
  else if ((b0 & 0xF0) == 0xE0)
    length = 3, value = b0 & 0x0F;
  else if ((b0 & 0xF8) == 0xF0)
    length = 4, value = b0 & 0x07;
  else
    return 0;
  // Tested before any continuation byte is read, so a sequence cut off by the end of the string
  // yields 0 instead of an index past it.
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  // Indexed by length, this rejects overlong forms: C0 AF would decode to 0x2F, below 0x80, and go
  // back as the single byte 2F instead of the original two.
  static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF) return 0;
  // Surrogates are refused too: ED B2 80 would become U+DC80, which PosixPathFromUtf16 turns into
  // the lone byte 80.
  if (value >= 0xD800 && value <= 0xDFFF) return 0;
  *c = value;
  return length;
}

}  // namespace

std::string PosixPathFromUtf16(const PlatChar* name) {
  std::string out;
  for (const PlatChar* p = name; *p != 0; ++p) {
    char32_t c = *p;
    // Pairs are matched before escapes because a pair's low half can lie in the escape range: D83D
    // DC80 is U+1F480, not a raw byte 80. Reading p[1] stays in bounds, since at worst it is the
    // terminator.
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      out.push_back(static_cast<char>(c - 0xDC00));  // an escaped raw byte
      continue;
    }
    AppendUtf8(&out, c);
  }
  return out;
}

std::u16string Utf16FromPosixPath(const std::string& path) {
  std::u16string out;
  for (std::size_t i = 0; i < path.size();) {
    char32_t c;
    const std::size_t length = DecodeUtf8(path, i, &c);
    if (length == 0) {
      // ASCII always decodes, so a failing byte is at least 0x80 and lands in U+DC80..U+DCFF.
      out.push_back(
          static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(path[i])));
      // Only one byte is consumed, so decoding resumes at the next: E2 41 gives U+DCE2, then 'A'.
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += length;
  }
  return out;
}
