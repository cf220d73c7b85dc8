// The kernel sets this build has, and which of them the processor runs.
#pragma once

#include "engine/fft_engine.h"
#include "engine/kernels/fft_kernels.h"

// Whether the processor has what a set's units were built for: the x86-64
// sets need FMA and AVX2, the widest one AVX-512F besides (its eight-lane
// carry walk is built for AVX2).
#if DF_FFT_X86_KERNELS
inline bool ProcessorRunsAvx2Fma() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
inline bool ProcessorRunsAvx512() {
  return ProcessorRunsAvx2Fma() && __builtin_cpu_supports("avx512f");
}
#endif
inline bool ProcessorRunsPortable() { return true; }

// Every kernel set this build has, widest first: InitFftTables picks the
// first one the processor runs among those marked to run the program,
// FftKernelSetSupported looks a set up here, and the engine's tests run once
// per entry.
struct FftKernelSetEntry {
  const char* name;
  const FftKernels* kernels;
  bool (*processorRuns)();
  FftKernelSet set;
  bool runsTheProgram;  // false: for the tests only
};
inline constexpr FftKernelSetEntry kFftKernelSetTable[] = {
#if DF_FFT_X86_KERNELS
    {"Avx512", &kFftKernelsAvx512, ProcessorRunsAvx512, FftKernelSet::kAvx512,
     true},
    {"Avx2Fma", &kFftKernelsAvx2, ProcessorRunsAvx2Fma, FftKernelSet::kAvx2Fma,
     true},
#endif
    {"Portable", &kFftKernelsPortable, ProcessorRunsPortable,
     FftKernelSet::kPortable, true},
    {"Lanes8", &kFftKernelsLanes8, ProcessorRunsPortable, FftKernelSet::kLanes8,
     false},
};
