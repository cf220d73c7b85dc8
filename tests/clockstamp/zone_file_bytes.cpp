// Zone files built byte by byte.
#include "zone_file_bytes.h"

#include <algorithm>

namespace {

// Serialises a zone shape into TZif bytes, most significant byte first. A block is a header of
// counts followed by the data they describe, and the same routine writes it with 4-byte and then
// 8-byte times. Nothing checks the shape, so inconsistent counts and indexes reach the file as
// given.
std::string BigEndian(std::uint64_t value, int bytes) {
  std::string out;
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xFFu);
  }
  return out;
}

// One header and its data block, with times of `timeBytes` bytes.
std::string Block(const ZoneFileShape& shape, int timeBytes) {
  // The terminating zero is counted in the header: "UTC" gives 4, so index 4 is the first past the
  // names.
  const std::string names = shape.names + '\0';
  std::string block = "TZif";
  block += shape.version;
  block += std::string(15, '\0');
  const auto transitions =
      static_cast<std::uint32_t>(shape.transitionTypes.size());
  // An override changes only the count written here; the records below still follow the types
  // themselves.
  const std::uint32_t types = shape.headerTypes.value_or(
      static_cast<std::uint32_t>(shape.types.size()));
  // The format fixes this order of counts, which differs from the order of the data sections.
  for (const std::uint32_t count :
       {shape.utIndicators, shape.standardIndicators, shape.leapSeconds,
        transitions, types, static_cast<std::uint32_t>(names.size())}) {
    block += BigEndian(count, 4);
  }
  for (std::uint32_t t = 0; t < transitions; ++t) {
    block += BigEndian(t, timeBytes);
  }
  for (const std::uint8_t index : shape.transitionTypes) {
    block += static_cast<char>(index);
  }
  for (const ZoneType& type : shape.types) {
    // A negative offset goes out in two's complement: -3600 becomes FF FF F1 F0.
    block += BigEndian(static_cast<std::uint32_t>(type.utcOffset), 4);
    block += static_cast<char>(type.isDst);
    block += static_cast<char>(type.nameIndex);
  }
  block += names;
  for (std::uint32_t l = 0; l < shape.leapSeconds; ++l) {
    block += BigEndian(l + 1, timeBytes) + BigEndian(l + 1, 4);
  }
  block += std::string(shape.standardIndicators, '\0');
  block += std::string(shape.utIndicators, '\0');
  return block;
}

}  // namespace

std::string ZoneFileBytes(const ZoneFileShape& shape) {
  std::string file = Block(shape, 4);
  // Version 0 ends after the first block, so its footer is ignored even when set.
  if (shape.version != '\0') {
    file += Block(shape, 8);
    if (shape.footer) file += "\n" + *shape.footer + "\n";
  }
  // The minimum keeps the unsigned subtraction from wrapping; an oversized cut leaves an empty
  // file.
  file.resize(file.size() - std::min(shape.cutShortBy, file.size()));
  return file;
}

ZoneFileShape IndiaZone() {
  ZoneFileShape india;
  india.types = {ZoneType{5 * 3600 + 30 * 60, 0, 0}};
  india.names = "IST";
  // POSIX rules count offsets west of UTC as positive, so -5:30 here matches the +19800 seconds
  // above.
  india.footer = "IST-5:30";
  return india;
}

ZoneFileShape UtcZone() { return ZoneFileShape{}; }
