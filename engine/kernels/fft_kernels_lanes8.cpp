// The eight-lane kernels of the widest set, built with the target's default
// instructions: the compiler carries the eight-lane vectors out on what the
// target has. Never picked to run the program; it lets the tests check the
// eight-lane tiles, transposes and steps on processors without AVX-512.
#define FFT_LANES 8
#define FFT_KERNELS_NAME kFftKernelsLanes8
#define FFT_KERNELS_NAMESPACE fft_kernels_lanes8
#define FFT_CARRY_WALK CarryWalkPortable
#include "engine/kernels/fft_kernels_impl.h"
