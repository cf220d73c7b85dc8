// The kernel sets and carry walks this build has, made from the one list of
// them (kernels/kernel_set_list.h): each set with the walk it runs and
// whether the processor can run it.
#pragma once

#include <cstdint>
#include <span>

#include "engine/fft_engine.h"
#include "engine/kernels/fft_kernels.h"

// One carry walk: its function, and whether the processor has what its unit
// was built for.
struct FftCarryWalkEntry {
  const char* name;
  FftCarryWalk walk;
  bool (*processorRuns)();
};

// One kernel set, with the carry walk its processors run best.
// InitFftTables picks the first set of the table that runs the program and
// that the processor runs, FftKernelSetSupported looks a set up here, and
// the engine's tests run once per entry.
struct FftKernelSetEntry {
  const char* name;
  const FftKernels* kernels;
  FftCarryWalk carryWalk;
  const char* carryWalkName;
  bool (*processorRuns)();
  FftKernelSet set;
  bool runsTheProgram;  // false: for the tests only
};

// Every kernel set this build has, widest first, and every carry walk.
[[nodiscard]] std::span<const FftKernelSetEntry> FftKernelSetTable() noexcept;
[[nodiscard]] std::span<const FftCarryWalkEntry> FftCarryWalkTable() noexcept;

// Each kernel set's and carry walk's self-test of its vector vocabulary,
// built in a unit of its own with the set's flags (fft_vocabulary_checks.cpp;
// only the tests link them): the name of the first primitive that does not
// hold, or null. Named as the set or walk is in its table.
struct FftVocabularyCheck {
  const char* name;
  const char* (*fault)();
};
[[nodiscard]] std::span<const FftVocabularyCheck>
FftKernelSetVocabularyChecks() noexcept;
[[nodiscard]] std::span<const FftVocabularyCheck>
FftCarryWalkVocabularyChecks() noexcept;
