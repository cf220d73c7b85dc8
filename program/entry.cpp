// The entry function: brackets the run with its progress records and turns
// what is missing into the exit code.
#include "program/entry.h"

#include "diagnostics/diag_log.h"
#include "engine/fft_engine.h"
#include "pi/compute_pi.h"
#include "storage/work_pool.h"

// The result of the engine's tables is passed on as the exit code unchanged.
static_assert(kFftTablesMissing == kExitNoMemory);

std::int32_t RunEntry() {
  WriteLogRecord(kEnterEntryMessage);
  if (!gWorkPool.ready) return kExitNoMemory;
  const std::int32_t tables = InitFftTables();
  if (tables != kFftTablesBuilt) {
    WriteLogRecord(kExitEntryMessage);
    return tables;
  }
  const bool ran = ComputePi();
  WriteLogRecord(kExitEntryMessage);
  ReleaseFftTables();
  return ran ? kExitDone : kExitNoMemory;
}
