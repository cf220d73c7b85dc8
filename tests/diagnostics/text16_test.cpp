// The printf-style formatter of UTF-16 texts, and the fatal end when text
// storage runs out.
#include <gtest/gtest.h>

#include "diagnostics/text16.h"
#include "tests/support/fault_platform.h"
#include "tests/support/test_env.h"

namespace {

// One table row: a format with a single argument-taking conversion, the argument it consumes, and
// the exact text due back.
struct FormatCase {
  const char16_t* format;
  FormatArg arg;
  const char16_t* expected;
};

TEST(FormatText, ConvertsTheWaysTheProgramFormats) {
  // The braced types fix which integer kind each argument holds, so the signed, unsigned and
  // 64-bit cases stay distinct. A zero-padded width counts the sign: -42 under %05d gives -0042,
  // five characters in all.
  const FormatCase cases[] = {
      {u"Temp%05d.by", std::int32_t{42}, u"Temp00042.by"},
      {u"Temp%05d.by", std::int32_t{32767}, u"Temp32767.by"},
      {u"Temp%05d.by", std::int32_t{0}, u"Temp00000.by"},
      {u"0x%lX", std::uint32_t{0}, u"0x0"},
      {u"0x%lX", std::uint32_t{80}, u"0x50"},
      {u"0x%lX", std::uint32_t{0xFFFFFFFF}, u"0xFFFFFFFF"},
      {u"0x%lX", std::uint32_t{0xABCDEF}, u"0xABCDEF"},
      {u"=%ld", std::int32_t{-1}, u"=-1"},
      {u"=%ld", std::int32_t{2147483647}, u"=2147483647"},
      {u"=%ld", std::int64_t{-2147483648LL}, u"=-2147483648"},
      {u"%d%%", std::int32_t{7}, u"7%"},
      {u"<%s>", u"\u00e9t\u00e9", u"<\u00e9t\u00e9>"},
      {u"%05d", std::int32_t{-42}, u"-0042"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatText(c.format, {c.arg}), Text16(c.expected))
        << Utf8(c.format);
  }
}

TEST(FormatText, FillsSeveralArgumentsInOrder) {
  // The arguments differ in kind, so taking them out of order could not yield this text.
  EXPECT_EQ(FormatText(u"%s-%d.log", {u"Digitforge", std::int32_t{6}}),
            Text16(u"Digitforge-6.log"));
}

TEST(TextStorageDeathTest, RunningOutOfTextMemoryEndsTheProcess) {
  // The statement runs in a child process, so the armed allocation failure cannot reach later
  // tests. The long argument makes the text need heap storage.
  EXPECT_DEATH(
      {
        FaultFailNth(FaultCall::kHeapAlloc, 1, 12, true);
        const Text16 text = FormatText(
            u"%s", {u"a text far longer than any short-string buffer holds"});
        (void)text;
      },
      "");
}

}  // namespace
