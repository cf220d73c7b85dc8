// The baseline kernels: two-lane vectors, which every target's default flags
// serve (SSE2 on x86-64, NEON on aarch64, plain doubles elsewhere), with the
// four-lane carry walk.
#define FFT_LANES 2
#define FFT_KERNELS_NAME kFftKernelsPortable
#define FFT_KERNELS_NAMESPACE fft_kernels_portable
#define FFT_CARRY_WALK CarryWalkPortable
#include "engine/kernels/fft_kernels_impl.h"
