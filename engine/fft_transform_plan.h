// Building a transform's schedule (kernels/transform_plan.h) for a size and
// a kernel set's shape, and describing one in a line of text.
#pragma once

#include <string>

#include "engine/kernels/fft_kernels.h"
#include "engine/kernels/transform_plan.h"

// The schedule of a transform at `size` (a power of two, or a mixed size
// with runs) on kernels of `shape`.
[[nodiscard]] FftTransformPlan BuildTransformPlan(FftSize size,
                                                  FftKernelShape shape);

// The schedule as one line, its steps in the order they run separated by
// " | ": "radix R", "scalar N", "whole S", "block B", "pair S>S/4" and
// "step S" inside a block, "tiles S", "back" and the block's steps on the
// way back ("pair S/4<S", "step S"), e.g.
// "whole 8192 | block 2048 | pair 2048>512 | step 128 | tiles 8 | back | ...".
[[nodiscard]] std::string DescribeTransformPlan(const FftTransformPlan& plan);
