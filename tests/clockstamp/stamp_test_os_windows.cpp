// The Windows side of stamp_test_os.h: a process there has no limit on its
// open handles that a test could set.
#include "stamp_test_os.h"

bool CanLimitDescriptors() { return false; }

int RunProgramWithDescriptorLimit(const std::string&,
                                  const std::vector<std::string>&, int) {
  return -1;
}
