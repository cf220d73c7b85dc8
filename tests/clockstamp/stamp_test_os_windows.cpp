// The Windows side of stamp_test_os.h: a process there has no limit on its
// open handles or address space that a test could set, no library a test
// could slip under the program, and no zone file to replace.
#include <windows.h>

#include "stamp_test_os.h"

const StampTestCodes kStampTestCodes = {
    .ioError = ERROR_WRITE_FAULT,
    .accessDenied = ERROR_ACCESS_DENIED,
    .interrupted = 0,
    .sharingViolation = ERROR_SHARING_VIOLATION,
    .lockViolation = ERROR_LOCK_VIOLATION,
};

bool LocalTimeComesFromAZoneFile() { return false; }

void SetTimeZoneSetting(const char*) {}

bool CanLimitDescriptors() { return false; }

int RunProgramWithDescriptorLimit(const std::string&,
                                  const std::vector<std::string>&, int) {
  return -1;
}

bool CanInjectFaults() { return false; }

bool CanLimitAddressSpace() { return false; }

bool CanReplaceSystemZone() { return false; }

int RunProgramWithSystemZone(const std::string&, const SystemZone&,
                             const ZoneRunConditions&) {
  return -1;
}
