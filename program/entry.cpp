// The entry function: brackets the run with its progress records and turns
// what is missing into the exit code.
#include "program/entry.h"

#include "diagnostics/diag_log.h"
#include "engine/fft_engine.h"
#include "pi/compute_pi.h"

std::int32_t RunEntry(bool poolReady) {
  WriteLogRecord(kEnterEntryMessage);
  if (!poolReady) return kExitNoMemory;
  if (!InitFftTables()) {
    WriteLogRecord(kExitEntryMessage);
    return kExitNoMemory;
  }
  const bool ran = ComputePi();
  WriteLogRecord(kExitEntryMessage);
  ReleaseFftTables();
  return ran ? kExitDone : kExitNoMemory;
}
