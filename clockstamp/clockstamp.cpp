// Clockstamp's logic: hold the stamp file, read the local time, replace the
// file's contents with the minute as UTF-16LE decimal text.
#include "clockstamp/clockstamp.h"

#include <array>
#include <cstdint>
#include <span>

#include "clockstamp/platform/clock_platform.h"
#include "clockstamp/utf16_decimal.h"

namespace clockstamp {
namespace {

constexpr char kStampFileName[] = "Clockstamp.txt";

// Whatever happens the exit code is the same; the stamp file is the program's
// only report.
constexpr int kExitCode = 0;

// The formatted minute with its terminator. Five digits cover every 16-bit
// value, so the text is never cut short.
constexpr std::size_t kTextUnits = 6;
constexpr std::size_t kBytesPerUnit = 2;

// Writes the current minute into the held file. Leaves the file as it was when
// the time cannot be read: a made-up minute would look like a real one.
void StampCurrentMinute(platform::StampFile& file) {
  platform::CalendarTime now{};
  if (!platform::ReadLocalTime(now)) return;

  std::array<char16_t, kTextUnits> text{};
  const int units = FormatLongUtf16(static_cast<long>(now.wMinute), text);
  if (units < 0) return;

  std::array<std::uint8_t, kTextUnits * kBytesPerUnit> bytes{};
  const std::size_t byteCount = EncodeUtf16Le(
      std::span<const char16_t>(text.data(), static_cast<std::size_t>(units)),
      bytes);
  // A failed write leaves the file as it was, the previous stamp included
  // (see ReplaceStampContents); the exit code stays 0.
  [[maybe_unused]] const bool written = platform::ReplaceStampContents(
      file, std::span<const std::uint8_t>(bytes.data(), byteCount));
}

}  // namespace

int RunClockstamp() noexcept {
  platform::StampFile file;
  if (platform::OpenStampFile(kStampFileName, file) !=
      platform::OpenOutcome::kOk)
    return kExitCode;
  StampCurrentMinute(file);
  platform::CloseStampFile(file);
  return kExitCode;
}

}  // namespace clockstamp
