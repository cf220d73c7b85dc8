// Zone files built byte by byte for the tests, in every shape a test needs:
// valid ones in any zone, and ones a loader refuses or mishandles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One local time type: its offset east of UTC in seconds, its daylight flag
// and the index of its abbreviation in the names.
struct ZoneType {
  std::int32_t utcOffset = 0;
  std::uint8_t isDst = 0;
  std::uint8_t nameIndex = 0;
};

// What the file holds. Version 0 is the first format, with one block; any
// other version byte gives two blocks with the same contents and a footer.
struct ZoneFileShape {
  char version = '2';
  std::vector<ZoneType> types = {ZoneType{}};
  // One transition per entry, at times 0, 1, 2, ..., to the type at that
  // index.
  std::vector<std::uint8_t> transitionTypes;
  std::string names = "UTC";  // a terminating zero is added
  std::uint32_t leapSeconds = 0;
  std::uint32_t standardIndicators = 0;
  std::uint32_t utIndicators = 0;
  // The type count the headers give, when it is not the number of types.
  std::optional<std::uint32_t> headerTypes;
  // The rule between the footer's two newlines; none: no footer at all.
  std::optional<std::string> footer = "UTC0";
  // Bytes cut off the end of the whole file.
  std::size_t cutShortBy = 0;
};

std::string ZoneFileBytes(const ZoneFileShape& shape);

// A zone of one type all year: UTC+5:30 (India, no daylight time), whose
// minute is always 30 away from the UTC minute, and UTC itself.
ZoneFileShape IndiaZone();
ZoneFileShape UtcZone();
