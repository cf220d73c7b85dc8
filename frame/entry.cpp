// The entry function: brackets the run with its progress records and turns
// what is missing into the exit code.
#include "frame/entry.h"

#include "frame/diag_log.h"
#include "storage/work_pool.h"

std::int32_t _tmain() {
  WriteLogRecord(u"Enter _tmain() function", 0, 0);
  if (!gWorkPool.ready) return kExitNoMemory;
  // The transform tables and the pi computation join here as they land.
  return kExitDone;
}
