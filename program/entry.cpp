// The entry function: brackets the run with its progress records and turns
// what is missing into the exit code.
#include "program/entry.h"

#include "diagnostics/diag_log.h"
#include "engine/fft_engine.h"
#include "pi/compute_pi.h"
#include "storage/work_pool.h"

// The result of the computation is passed on as the exit code unchanged.
static_assert(kPiDone == kExitDone);
static_assert(kPiNoMemory == kExitNoMemory);

std::int32_t _tmain() {
  WriteLogRecord(kEnterEntryMessage);
  if (!gWorkPool.ready) return kExitNoMemory;
  if (!InitFftTables()) {
    WriteLogRecord(kExitEntryMessage);
    return kExitNoMemory;
  }
  const std::int32_t code = ComputePi();
  WriteLogRecord(kExitEntryMessage);
  ReleaseFftTables();
  return code;
}
