// A whole Digitforge run on a kernel set named on the command line (one of
// the build's sets: Avx512, Avx2Fma, Portable, Lanes8), for the benchmarks:
// the program's start-up and its computation as the shipped program runs
// them, but with the kernels of that set instead of the widest the processor
// has, so that one machine times the run as a machine with only that set
// would run it. Exit code 0 after a run to its end; 2 when the set is not
// one of this build's or the processor lacks it; 3 when memory was missing.
#include <cstring>

#include "engine/fft_engine.h"
#include "engine/fft_engine_internal.h"
#include "pi/compute_pi.h"
#include "program/startup.h"

namespace {

const bool gPoolReady = StartUpProgram();

const FftKernelSetEntry* SetNamed(const char* name) {
  for (const FftKernelSetEntry& entry : FftKernelSetTable()) {
    if (std::strcmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const FftKernelSetEntry* entry = argc == 2 ? SetNamed(argv[1]) : nullptr;
  if (entry == nullptr || !entry->processorRuns()) return 2;
  if (!gPoolReady || !InitFftTables()) return 3;
  const bool ran = FftUseKernelSet(entry->set) == entry->set && ComputePi();
  ReleaseFftTables();
  return ran ? 0 : 3;
}
