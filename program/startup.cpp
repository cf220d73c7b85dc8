// The start-up sequence and the clean-ups it registers.
#include "program/startup.h"

#include <cstdlib>
#include <exception>

#include "diagnostics/diag_log.h"
#include "storage/work_pool.h"

namespace {
[[noreturn]] void AbortWithoutAWord() noexcept { std::abort(); }
}  // namespace

// The run-time's own handler would print the exception that ended the
// process (memory for a name's conversion, say) on standard error; this
// program speaks only through its exit code and its log.
void EndSilentlyOnTerminate() { std::set_terminate(AbortWithoutAWord); }

// A clean-up that cannot be registered is skipped: the end of the process
// closes the log and gives the arena back all the same.
bool StartUpProgram() noexcept {
  EndSilentlyOnTerminate();
  OpenDiagLog();
  static_cast<void>(std::atexit(CloseDiagLog));
  InitWorkPool();
  static_cast<void>(std::atexit(ReleaseWorkPool));
  return WorkPoolReady();
}
