// The kernel sets and carry walks this build has, made from the one list of
// them (kernels/kernel_set_list.h): each set with the walk it runs and
// whether the processor can run it.
#pragma once

#include <cstdint>
#include <span>

#include "engine/fft_engine.h"
#include "engine/kernels/fft_kernels.h"
#include "storage/digit.h"

// One carry walk: its function, and whether the processor has what its unit
// was built for.
struct FftCarryWalkEntry {
  const char* name;
  FftCarryWalk walk;
  bool (*processorRuns)();
  const char* (*vocabularyFault)();  // the walk unit's self-test
};

// One kernel set, with the carry walk its processors run best.
// InitFftTables picks the first set of the table that runs the program and
// that the processor runs, FftKernelSetSupported looks a set up here, and
// the engine's tests run once per entry.
struct FftKernelSetEntry {
  const char* name;
  FftKernelSet set;
  const FftKernels* kernels;
  FftCarryWalk carryWalk;
  const char* carryWalkName;
  bool (*processorRuns)();
  bool runsTheProgram;               // false: for the tests only
  const char* (*vocabularyFault)();  // the kernel unit's self-test
};

// Every kernel set this build has, widest first, and every carry walk.
[[nodiscard]] std::span<const FftKernelSetEntry> FftKernelSetTable() noexcept;
[[nodiscard]] std::span<const FftCarryWalkEntry> FftCarryWalkTable() noexcept;
