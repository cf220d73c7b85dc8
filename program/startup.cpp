// The start-up sequence and the clean-ups it registers.
#include "program/startup.h"

#include <cstdlib>

#include "diagnostics/diag_log.h"
#include "storage/work_pool.h"

// A clean-up that cannot be registered is skipped: the end of the process
// closes the log and gives the arena back all the same.
void StartUpProgram() {
  OpenDiagLog();
  static_cast<void>(std::atexit(CloseDiagLog));
  InitWorkPool();
  static_cast<void>(std::atexit(ReleaseWorkPool));
}
