// Test-only program: runs the whole computation on the fault-injecting
// platform (with no faults armed) and writes the result file's bytes, as
// they are at its flush, to the file named by its first argument; prints
// the kernel set the run picked. Used to compare the result across builds
// and processors.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/fft_engine.h"
#include "engine/fft_engine_internal.h"
#include "platform/platform.h"
#include "program/entry.h"
#include "program/startup.h"
#include "tests/support/fault_platform.h"

namespace {

std::string gFlushed;

void CaptureFlushed(PlatFile file) { gFlushed = ContentOfOpenFile(file); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  FaultPlatformInstall();
  const bool poolReady = StartUpProgram();
  FaultOnFlush(CaptureFlushed);
  const std::int32_t code = RunEntry(poolReady);
  for (const FftKernelSetEntry& entry : FftKernelSetTable()) {
    if (entry.set == FftKernelSetInUse()) {
      std::printf("kernel set: %s\n", entry.name);
    }
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 2;
  const bool written =
      std::fwrite(gFlushed.data(), 1, gFlushed.size(), out) == gFlushed.size();
  const bool closed = std::fclose(out) == 0;
  return code == 0 && written && closed && !gFlushed.empty() ? 0 : 1;
}
