// The entry function: brackets the run with its progress records and turns
// what is missing into the exit code.
#include "frame/entry.h"

#include "fft/fft_engine.h"
#include "frame/diag_log.h"
#include "pi/compute_pi.h"
#include "storage/work_pool.h"

namespace {
void FreeBuffer(FftComplex*& buffer) {
  if (buffer != nullptr) PlatLocalFree(buffer);
  buffer = nullptr;
}
}  // namespace

void ReleaseTransformBuffers() {
  FreeBuffer(FftTwiddles);
  FreeBuffer(FftSpectrumA);
  FreeBuffer(FftSpectrumB);
  FreeBuffer(FftWork);
  // Without its buffers the engine must refuse every transform again.
  FftMaxSize = 0;
}

std::int32_t _tmain() {
  WriteLogRecord(u"Enter _tmain() function", 0, 0);
  if (!gWorkPool.ready) return kExitNoMemory;
  const std::int32_t tables = InitFftTables();
  if (tables != 0) {
    WriteLogRecord(u"Exit _tmain() function", 0, 0);
    return tables;
  }
  const std::int32_t code = ComputePi();
  WriteLogRecord(u"Exit _tmain() function", 0, 0);
  ReleaseTransformBuffers();
  return code;
}
