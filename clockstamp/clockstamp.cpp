// Clockstamp's logic: read the local time, hold the stamp file, replace the
// file's contents with the minute as UTF-16LE decimal text.
#include "clockstamp/clockstamp.h"

#include <array>
#include <cstdint>
#include <span>

#include "clockstamp/platform/clock_platform.h"
#include "clockstamp/utf16_decimal.h"

namespace {

constexpr char kStampFileName[] = "Clockstamp.txt";

// Whatever happens the exit code is the same; the stamp file is the program's
// only report.
constexpr int kExitCode = 0;

// The formatted minute with its terminator. Five digits cover every 16-bit
// value, so the text is never cut short.
constexpr std::size_t kTextUnits = 6;
constexpr std::size_t kBytesPerUnit = 2;

// The stamp of `minute`: its UTF-16LE bytes, and how many of them there are
// (0 when it cannot be formatted).
struct MinuteStamp {
  std::array<std::uint8_t, kTextUnits * kBytesPerUnit> bytes{};
  std::size_t count = 0;
};

MinuteStamp StampOfMinute(std::uint16_t minute) noexcept {
  MinuteStamp stamp;
  std::array<char16_t, kTextUnits> text{};
  const int units = FormatLongUtf16(static_cast<long>(minute), text);
  if (units < 0) return stamp;
  stamp.count = EncodeUtf16Le(
      std::span<const char16_t>(text.data(), static_cast<std::size_t>(units)),
      stamp.bytes);
  return stamp;
}

}  // namespace

// The time is read, and with it the time zone loaded, before the stamp file is
// opened: loading the zone may need a file descriptor of its own, and with the
// file already open the last free one would be gone and the C library would
// quietly fall back to UTC. This way a shortage of descriptors makes the open
// fail instead, and the program backs off. The minute is at most the time of
// one open older than the write.
int RunClockstamp() noexcept {
  // Leaves the file as it was when the time cannot be read: a made-up minute
  // would look like a real one.
  LocalCalendarTime now{};
  if (!ReadLocalTime(now)) return kExitCode;
  const MinuteStamp stamp = StampOfMinute(now.minute);
  if (stamp.count == 0) return kExitCode;

  StampFile file;
  if (!OpenStampFile(kStampFileName, file)) return kExitCode;
  // A failed write leaves the previous stamp, the new one or (when neither
  // can be had whole) no stamp (see ReplaceStampContents), and the exit code
  // stays 0 either way: the result changes nothing that follows.
  static_cast<void>(ReplaceStampContents(
      file, std::span<const std::uint8_t>(stamp.bytes.data(), stamp.count)));
  return kExitCode;  // the file's owner lets go of it here
}
