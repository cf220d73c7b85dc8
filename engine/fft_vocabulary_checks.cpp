// The tables of the kernel sets' and carry walks' vocabulary checks, made
// from kernels/kernel_set_list.h. Only the tests call them, so a program
// links neither these tables nor the check units they name.
#include "engine/fft_kernel_sets.h"

namespace {

#if DF_FFT_X86_KERNELS
#define FFT_IF_X86(...) __VA_ARGS__
#else
#define FFT_IF_X86(...)
#endif
#define FFT_IF_ANY(...) __VA_ARGS__

constexpr FftVocabularyCheck kKernelSetChecks[] = {
#define FFT_CARRY_WALK(name, lanes, target, flags)
#define FFT_KERNEL_SET(name, lanes, walk, target, use, flags) \
  FFT_IF_##target({#name, FftVocabularyFault##name}, )
#include "engine/kernels/kernel_set_list.h"
#undef FFT_CARRY_WALK
#undef FFT_KERNEL_SET
};

constexpr FftVocabularyCheck kCarryWalkChecks[] = {
#define FFT_CARRY_WALK(name, lanes, target, flags) \
  FFT_IF_##target({#name, CarryWalkVocabularyFault##name}, )
#define FFT_KERNEL_SET(name, lanes, walk, target, use, flags)
#include "engine/kernels/kernel_set_list.h"
#undef FFT_CARRY_WALK
#undef FFT_KERNEL_SET
};

}  // namespace

std::span<const FftVocabularyCheck> FftKernelSetVocabularyChecks() noexcept {
  return kKernelSetChecks;
}

std::span<const FftVocabularyCheck> FftCarryWalkVocabularyChecks() noexcept {
  return kCarryWalkChecks;
}
