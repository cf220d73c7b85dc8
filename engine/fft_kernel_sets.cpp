// The tables of the kernel sets and carry walks this build has, made from
// kernels/kernel_set_list.h, and the processor checks of the x86-64 units.
#include "engine/fft_kernel_sets.h"

namespace {

// Whether the processor has what an x86-64 unit was built for; one check
// per entry of the list marked X86, named after it.
#if DF_FFT_X86_KERNELS
bool ProcessorRunsLanes8Avx2() { return __builtin_cpu_supports("avx2"); }
bool ProcessorRunsAvx2Fma() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
bool ProcessorRunsAvx512() {
  return ProcessorRunsAvx2Fma() && __builtin_cpu_supports("avx512f");
}
#define FFT_IF_X86(...) __VA_ARGS__
#else
#define FFT_IF_X86(...)
#endif
#define FFT_IF_ANY(...) __VA_ARGS__
bool ProcessorRunsAnything() { return true; }
#define FFT_CHECK_ANY(name) ProcessorRunsAnything
#define FFT_CHECK_X86(name) ProcessorRuns##name
#define FFT_RUNS_PROGRAM true
#define FFT_RUNS_TESTS false

constexpr FftCarryWalkEntry kCarryWalks[] = {
#define FFT_CARRY_WALK(name, lanes, target, flags) \
  FFT_IF_##target({#name, CarryWalk##name, FFT_CHECK_##target(name)}, )
#define FFT_KERNEL_SET(name, lanes, walk, target, use, flags)
#include "engine/kernels/kernel_set_list.h"
#undef FFT_CARRY_WALK
#undef FFT_KERNEL_SET
};

constexpr FftKernelSetEntry kKernelSets[] = {
#define FFT_CARRY_WALK(name, lanes, target, flags)
#define FFT_KERNEL_SET(setName, lanes, walk, target, use, flags) \
  FFT_IF_##target({.name = #setName,                             \
                   .kernels = &kFftKernels##setName,             \
                   .carryWalk = CarryWalk##walk,                 \
                   .carryWalkName = #walk,                       \
                   .processorRuns = FFT_CHECK_##target(setName), \
                   .set = FftKernelSet::k##setName,              \
                   .runsTheProgram = FFT_RUNS_##use}, )
#include "engine/kernels/kernel_set_list.h"
#undef FFT_CARRY_WALK
#undef FFT_KERNEL_SET
};

}  // namespace

std::span<const FftKernelSetEntry> FftKernelSetTable() noexcept {
  return kKernelSets;
}

std::span<const FftCarryWalkEntry> FftCarryWalkTable() noexcept {
  return kCarryWalks;
}
