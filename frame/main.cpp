// The program Digitforge: start-up as a static initialiser, then the entry
// function; its result is the process's exit code. Arguments are ignored.
#include "frame/entry.h"
#include "frame/startup.h"

#ifdef DIGITFORGE_TEST_VARIANT
// A test-only build installs its injected faults before start-up runs.
void InstallTestVariantFaults();
#endif

namespace {
bool StartUpOnce() {
#ifdef DIGITFORGE_TEST_VARIANT
  InstallTestVariantFaults();
#endif
  StartUpProgram();
  return true;
}
const bool gStarted = StartUpOnce();
}  // namespace

int main() { return gStarted ? _tmain() : kExitNoMemory; }
