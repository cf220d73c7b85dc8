// One kernel set's vocabulary check. The build compiles it once per
// FFT_KERNEL_SET entry of kernel_set_list.h, with that entry's instruction-set
// flags, defining FFT_SET_NAME and FFT_LANES as for the set's kernels; only
// the tests link it.
#define FFT_JOIN_NAMES(a, b) a##b
#define FFT_JOINED(a, b) FFT_JOIN_NAMES(a, b)
#define FFT_KERNELS_NAMESPACE FFT_JOINED(fft_kernels_, FFT_SET_NAME)

#include "engine/kernels/fft_kernels.h"
#include "engine/kernels/vector_lanes_check.h"

const char* FFT_JOINED(FftVocabularyFault, FFT_SET_NAME)() {
  return FFT_KERNELS_NAMESPACE::VocabularyFault();
}
