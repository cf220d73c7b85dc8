// Known-answer tests of the decimal formatter and the UTF-16LE encoding the
// stamp is built from.
#include <array>
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "clockstamp/utf16_decimal.h"

namespace {

struct FormatCase {
  long value;
  std::size_t capacity;  // units, terminator included
  int expectedUnits;
  std::u16string expectedText;
};

TEST(FormatLongUtf16Test, WritesDecimalTextOrReportsThatItDoesNotFit) {
  // The most negative long, whatever its width (64 bits on LP64 systems, 32 on
  // Windows), exactly fills a buffer one unit longer than its text.
  const std::string longMin = std::to_string(LONG_MIN);
  const FormatCase cases[] = {
      {0, 6, 1, u"0"},
      {59, 6, 2, u"59"},
      {65535, 6, 5,
       u"65535"},            // the widest 16-bit value exactly fills six units
      {123456, 6, -1, u""},  // one digit too many: nothing but an empty text
      {-42, 6, 3, u"-42"},
      {-12345, 6, -1, u""},  // the sign needs a unit too
      {LONG_MIN, longMin.size() + 1, static_cast<int>(longMin.size()),
       std::u16string(longMin.begin(), longMin.end())},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.value);
    std::array<char16_t, 24> buffer;
    buffer.fill(u'#');
    const std::span<char16_t> out(buffer.data(), c.capacity);
    EXPECT_EQ(FormatLongUtf16(c.value, out), c.expectedUnits);
    EXPECT_EQ(std::u16string(buffer.data()), c.expectedText);
    EXPECT_EQ(buffer[c.capacity], u'#') << "wrote past the given capacity";
  }
}

TEST(EncodeUtf16LeTest, PutsTheLowByteFirstAndRefusesASmallBuffer) {
  const std::array<char16_t, 3> units{u'4', u'\u0102', u'\uFFFE'};
  std::array<std::uint8_t, 6> bytes{};
  ASSERT_EQ(EncodeUtf16Le(units, bytes), 6u);
  EXPECT_EQ(bytes,
            (std::array<std::uint8_t, 6>{0x34, 0x00, 0x02, 0x01, 0xFE, 0xFF}));

  std::array<std::uint8_t, 5> tooSmall{};
  EXPECT_EQ(EncodeUtf16Le(units, tooSmall), 0u);
  EXPECT_EQ(tooSmall, (std::array<std::uint8_t, 5>{}));
}

}  // namespace
