// The kernels, written once over a vector of FFT_LANES doubles. Each
// translation unit that includes this file defines FFT_LANES and
// FFT_SET_NAME (the set's name, which names its table kFftKernels<name>)
// first and is compiled with its own instruction-set flags. Everything here
// lives in that unit's own namespace, so no function built for one
// instruction set can be merged with (and run in place of) another's.
//
// The kernels' rooms, in the order they build on each other:
// - vector_lanes.h (and vector_lanes2/4/8.h): the vector vocabulary, which
//   holds every instruction-set escape, checked by vector_lanes_check.h in
//   a unit of its own built with the same flags;
// - butterflies.h: complex arithmetic, the radix-4 butterflies, table reads;
// - tiles.h: the last spans of a block, one block per lane;
// - radix4_steps.h: the radix-4 steps over memory and the power-of-two
//   transforms that run them;
// - weight_round.h: weighting the digits, rounding the values;
// - mixed_radix.h: the radix-3 and radix-5 steps of the mixed sizes;
// - this file: the unit's entry points and its kernel table.
//
// Transform: radix-4 steps of span L combine the quarters x0..x3 (offsets j,
// j+L/4, j+L/2, j+3L/4 of each block of L points) into
//   z0 = (x0+x2) + (x1+x3)            z1 = ((x0+x2) - (x1+x3)) w^2j
//   z2 = ((x0-x2) + i(x1-x3)) w^j     z3 = ((x0-x2) - i(x1-x3)) w^3j
// with w = e^(2*pi*i/L), largest span first, then one untwiddled step of
// span 4 or 2. The inverse runs the mirrored steps with conjugate twiddles in
// the opposite order, so inverse(forward(x)) = M * x. Steps whose quarter
// holds at least one vector work on whole vectors along j. The last spans S
// (S = FFT_LANES or 2*FFT_LANES, and 4*FFT_LANES on two lanes) are done on
// tiles of FFT_LANES blocks, transposed so that each lane holds one block;
// the forward transform leaves the tile transposed, and the inverse
// transposes it back. A tile of 8 points takes a radix-2 step of span 8 and
// two untwiddled four-point steps instead (see EightPointTile).
#include <cstdint>

#ifndef FFT_LANES
#error "FFT_LANES must be defined before including fft_kernels_impl.h"
#endif
#ifndef FFT_SET_NAME
#error "FFT_SET_NAME must be defined before including fft_kernels_impl.h"
#endif
#define FFT_JOIN_NAMES(a, b) a##b
#define FFT_JOINED(a, b) FFT_JOIN_NAMES(a, b)
#define FFT_KERNELS_NAMESPACE FFT_JOINED(fft_kernels_, FFT_SET_NAME)

#include "engine/kernels/butterflies.h"
#include "engine/kernels/fft_kernels.h"
#include "engine/kernels/mixed_radix.h"
#include "engine/kernels/radix4_steps.h"
#include "engine/kernels/tiles.h"
#include "engine/kernels/transform_plan.h"
#include "engine/kernels/vector_lanes.h"
#include "engine/kernels/weight_round.h"

namespace FFT_KERNELS_NAMESPACE {

// The weights of a size's run: a power of two's, or a mixed size's own.
const double* WeightsOf(FftSize size, const FftFixedTables& tables) {
  return size.odd == 1 ? tables.weights[size.logPart]
                       : MixedWeights(size, tables);
}

void Forward(const FftDigit* digits, std::int32_t len,
             const FftTransformPlan& plan, const FftFixedTables& tables,
             FftSplit x) {
  WeightDigits(digits, len, FftSizePoints(plan.size),
               WeightsOf(plan.size, tables), x);
  ForwardSteps(plan, 0, plan.size, x, tables);
}

double Convolve(const FftDigit* digits, std::int32_t len,
                const FftTransformPlan& plan, const FftFixedTables& tables,
                FftSplit scratch, FftSplit spectrum, FftSplit product,
                bool square, std::int32_t count, std::int32_t* values,
                const std::int32_t* add, std::int32_t addCount) {
  const FftSplit x = square ? product : scratch;
  const FftSplit other = square ? product : spectrum;
  const std::ptrdiff_t points = FftSizePoints(plan.size);
  const double* weights = WeightsOf(plan.size, tables);
  WeightDigits(digits, len, points, weights, x);
  ProductSteps(plan, 0, plan.size, x, other, product, tables);
  return RoundValues(product, points, weights, count, values, add, addCount);
}

}  // namespace FFT_KERNELS_NAMESPACE

#undef KERNEL_INLINE

extern const FftKernels FFT_JOINED(kFftKernels, FFT_SET_NAME) = {
    .forward = FFT_KERNELS_NAMESPACE::Forward,
    .convolve = FFT_KERNELS_NAMESPACE::Convolve,
    .shape = {.lanes = FFT_KERNELS_NAMESPACE::kLanes,
              .maxTileSpan = FFT_KERNELS_NAMESPACE::kMaxTileSpan,
              .blockPairs = FFT_KERNELS_NAMESPACE::kBlockPairs},
};
