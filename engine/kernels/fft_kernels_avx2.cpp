// The kernels on four-lane vectors, built with AVX2 and FMA enabled; the
// engine uses them only on processors that have both.
#define FFT_LANES 4
#define FFT_KERNELS_NAME kFftKernelsAvx2
#define FFT_KERNELS_NAMESPACE fft_kernels_avx2
#include "engine/kernels/fft_kernels_impl.h"
