// The entry function: brackets the run with its progress records and turns
// what is missing into the exit code.
#include "frame/entry.h"

#include "fft/engine/fft_engine.h"
#include "frame/log/diag_log.h"
#include "pi/compute_pi.h"
#include "storage/work_pool.h"

// The results of the engine's tables and of the computation are passed on as
// the exit code unchanged.
static_assert(kFftTablesMissing == kExitNoMemory);
static_assert(kPiDone == kExitDone);
static_assert(kPiNoMemory == kExitNoMemory);

std::int32_t _tmain() {
  WriteLogRecord(u"Enter _tmain() function", 0, 0);
  if (!gWorkPool.ready) return kExitNoMemory;
  const std::int32_t tables = InitFftTables();
  if (tables != kFftTablesBuilt) {
    WriteLogRecord(u"Exit _tmain() function", 0, 0);
    return tables;
  }
  const std::int32_t code = ComputePi();
  WriteLogRecord(u"Exit _tmain() function", 0, 0);
  ReleaseFftTables();
  return code;
}
