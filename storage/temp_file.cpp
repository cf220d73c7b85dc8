// Temporary digit files: their names "TempNNNNN.by" and their creation.
#include <cstdint>

#include "diagnostics/diag_log.h"
#include "diagnostics/text16.h"
#include "platform/platform.h"
#include "storage/number_access.h"
#include "storage/temp_file.h"

namespace {

// Names tried before giving up when every one of them is taken.
constexpr std::uint32_t kNameAttempts = 100;

// Five decimal digits hold every value of the name sequence (0..32767).
constexpr char16_t kTempNameFormat[] = u"Temp%05d.by";

// The classic linear congruential generator: state = state * 214013 +
// 2531011 (mod 2^32), each value bits 16..30 of the updated state. Files made
// within one clock second start from the same seed and so try the same names
// in the same order; the k-th of them meets the k-1 earlier ones as clashes.
class NameSequence {
 public:
  explicit NameSequence(std::uint32_t seed) : state_(seed) {}
  std::int32_t Next() {
    state_ = state_ * kMultiplier + kIncrement;
    return static_cast<std::int32_t>((state_ >> 16) & kValueMask);
  }

 private:
  static constexpr std::uint32_t kMultiplier = 214013;
  static constexpr std::uint32_t kIncrement = 2531011;
  static constexpr std::uint32_t kValueMask = 32767;
  std::uint32_t state_;
};

}  // namespace

// The file is created exclusively and without following a link at its name,
// and the handle of that creation is the one kept: nobody can swap the new
// file for one of their choosing between creating and opening it.
bool OpenTempFile(LongNumber& number) {
  NumberFields& fields = NumberAccess::Of(number);
  if (fields.file != kInvalidFile) return true;
  // Reseeded at every call from the low 32 bits of the calendar time.
  NameSequence names(static_cast<std::uint32_t>(PlatCalendarSeconds()));
  std::uint32_t lastClash = 0;
  for (std::uint32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
    fields.fileName = FormatText(kTempNameFormat, {names.Next()});
    const PlatFile file = PlatOpenFile(fields.fileName.c_str(),
                                       PlatCreate::kNew, PlatShare::kRead);
    if (file != kInvalidFile) {
      fields.file = file;
      return true;
    }
    const std::uint32_t error = PlatLastError();
    if (PlatIsNameExists(error)) {  // taken: try the next name
      lastClash = error;
      continue;
    }
    WriteLogRecord(kCreateFileFailed, error);
    return false;
  }
  // Every name was taken: a failed creation like any other, logged with the
  // code of the last clash. fileName keeps the last name tried, which belongs
  // to someone else and is never deleted because file stays invalid.
  WriteLogRecord(kCreateFileFailed, lastClash);
  return false;
}
