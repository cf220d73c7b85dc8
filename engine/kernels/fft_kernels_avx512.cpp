// The kernels on eight-lane vectors, built with AVX-512F (and FMA) enabled;
// the engine uses them only on processors that have both.
#define FFT_LANES 8
#define FFT_KERNELS_NAME kFftKernelsAvx512
#define FFT_KERNELS_NAMESPACE fft_kernels_avx512
#include "engine/kernels/fft_kernels_impl.h"
