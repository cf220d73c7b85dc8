// The kernels on eight-lane vectors, built with AVX-512F (and FMA) enabled;
// the engine uses them only on processors that have both. Their carry walk is
// the eight-lane one built for AVX2, which these processors all have.
#define FFT_LANES 8
#define FFT_KERNELS_NAME kFftKernelsAvx512
#define FFT_KERNELS_NAMESPACE fft_kernels_avx512
#define FFT_CARRY_WALK CarryWalkAvx2
#include "engine/kernels/fft_kernels_impl.h"
