// The engine's state: everything it keeps between calls, in one record that
// fft_engine.cpp holds and hands to the other units.
#pragma once

#include <cstdint>

#include "engine/fft_engine.h"
#include "engine/fft_engine_buffers.h"
#include "engine/fft_kept_transforms.h"
#include "engine/fft_plan_cache.h"
#include "engine/kernels/fft_kernels.h"

struct FftEngineState {
  // The five buffers; their views are null until InitFftTables succeeded.
  FftEngineBuffers buffers;
  // The kernels' runs for every size, pointing into buffers.PlanTables().
  FftFixedTables tables = {};
  // Largest transform accepted: 0 until the tables are built.
  std::int32_t maxSize = 0;
  // The kernel set in use: its transforms and its carry walk.
  FftKernelSet kernelSet = FftKernelSet::kPortable;
  const FftKernels* kernels = &kFftKernelsPortable;
  FftCarryWalk carryWalk = CarryWalkLanes4;
  // The rounding margin of the last product or square.
  double lastMargin = 0.0;
  // What the upper halves of spectrumA, spectrumB and work keep.
  FftKeptTransforms kept;
  // The plans built so far, and which of the plan tables' runs are filled:
  // a convolution prepares the plans of the sizes it transforms at.
  FftPlanCache plans;
};

// The process's one engine state, writable: for the engine's tests and
// benchmarks, which drive its inner steps (a convolution changes what is
// kept and which runs are filled).
FftEngineState& FftProcessEngine() noexcept;
