// The kernels on four-lane vectors, built with AVX2 and FMA enabled; the
// engine uses them only on processors that have both. Their carry walk is the
// eight-lane one, which AVX2 serves.
#define FFT_LANES 4
#define FFT_KERNELS_NAME kFftKernelsAvx2
#define FFT_KERNELS_NAMESPACE fft_kernels_avx2
#define FFT_CARRY_WALK CarryWalkAvx2
#include "engine/kernels/fft_kernels_impl.h"
