// The kernels on four-lane vectors, built with AVX2 and FMA enabled; the
// engine uses them only on processors that have both. Their carry walk is the
// four-lane one: a processor with only AVX2 may carry out each 256-bit
// operation in two halves, and then the eight-lane walk's turns of values
// across the halves cost more than its width saves (a walk of 10000 values
// 6.3 against 6.8 us on such a processor).
#define FFT_LANES 4
#define FFT_KERNELS_NAME kFftKernelsAvx2
#define FFT_KERNELS_NAMESPACE fft_kernels_avx2
#define FFT_CARRY_WALK CarryWalkPortable
#include "engine/kernels/fft_kernels_impl.h"
