// The start-up sequence and the clean-ups it registers.
#include "frame/startup.h"

#include <cstdlib>

#include "frame/log/diag_log.h"
#include "storage/work_pool.h"

void StartUpProgram() {
  OpenDiagLog();
  std::atexit(CloseDiagLog);
  InitWorkPool();
  std::atexit(ReleaseWorkPool);
}
