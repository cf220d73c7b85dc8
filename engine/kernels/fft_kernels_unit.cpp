// One kernel set's unit. The build compiles it once per FFT_KERNEL_SET entry
// of kernel_set_list.h, with that entry's flags, defining FFT_SET_NAME (its
// name) and FFT_LANES (its lane count).
#include "engine/kernels/fft_kernels_impl.h"
