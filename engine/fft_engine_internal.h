// What the engine's own units share, and nothing outside the engine includes
// but its tests and benchmarks: through the headers below the kernel sets,
// the layout and building of the kernels' fixed tables, the engine's state,
// its buffers, what it keeps between products, the convolution's planner and
// the convolution.
#pragma once

#include "engine/fft_convolution.h"
#include "engine/fft_convolution_planner.h"
#include "engine/fft_engine.h"
#include "engine/fft_engine_buffers.h"
#include "engine/fft_engine_state.h"
#include "engine/fft_kept_transforms.h"
#include "engine/fft_kernel_sets.h"
#include "engine/fft_tables.h"
#include "engine/kernels/fft_kernels.h"
