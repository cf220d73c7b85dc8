// The parts of the test OS interface that need no system call.
#include "tests/support/test_os.h"

namespace testos {
namespace {

struct NamedMode {
  const char* name;
  HoldMode mode;
};

constexpr NamedMode kModes[] = {
    {"write", HoldMode::kWriteOnly},
    {"readwrite", HoldMode::kReadWrite},
    {"append", HoldMode::kAppend},
    {"read", HoldMode::kReadOnly},
};

}  // namespace

HoldMode ParseHoldMode(const std::string& text) {
  for (const NamedMode& known : kModes) {
    if (text == known.name) return known.mode;
  }
  return HoldMode::kReadOnly;
}

std::string HoldModeName(HoldMode mode) {
  for (const NamedMode& known : kModes) {
    if (mode == known.mode) return known.name;
  }
  return "read";
}

}  // namespace testos
