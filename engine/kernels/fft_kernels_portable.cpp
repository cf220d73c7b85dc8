// The baseline kernels: two-lane vectors, which every target's default flags
// serve (SSE2 on x86-64, NEON on aarch64, plain doubles elsewhere).
#define FFT_LANES 2
#define FFT_KERNELS_NAME kFftKernelsPortable
#define FFT_KERNELS_NAMESPACE fft_kernels_portable
#include "engine/kernels/fft_kernels_impl.h"
