// The convolution's plan: which of the four ways it takes to the exact
// values and the sizes of its transforms, chosen once per call by a cost
// model over every size the tables serve.
//
// The values at positions k < count (c[k] = sum of a[i]*b[j] over i + j = k)
// come one of four ways, whichever costs least:
// - direct: the sums themselves, for a short operand;
// - whole: one negacyclic transform of N >= lenA + lenB - 1 real values, N a
//   power of two, so nothing wraps;
// - mixed: the same at the cheapest size served of N = 2 * 3^b * 5^c * 2^m
//   real values that holds the product;
// - wrapped: a transform of N >= max(count, lenA, lenB) real values, smaller
//   than the full length when count cuts the product. Position k of it is
//   c[k] - c[k+N]. A term c[m] with m >= N needs i >= N - lenB + 1 and
//   j >= N - lenA + 1, so all of them lie in the product of the operands'
//   last L = lenA + lenB - 1 - N digits: c[N+k] is position k + L - 1 of
//   that tail product, which a second, smaller whole transform gives
//   exactly. The two integer values are added before the carry walk. Either
//   transform may be of either kind of size: the pair that costs least.
#pragma once

#include <cstdint>

#include "engine/kernels/fft_kernels.h"

// kMixed is the whole way at the cheapest mixed size that holds the full
// product, for products that fit one.
enum class ConvolutionWay : std::int8_t { kDirect, kWhole, kWrapped, kMixed };

// How one convolution runs. A plan names only sizes the tables serve.
struct ConvolutionPlan {
  ConvolutionWay way;
  // The whole and the mixed way: the one transform's size; the wrapped way:
  // the cut transform's (N = 2 * its points real values); the direct way:
  // {0, 0}.
  FftSize size;
  // The wrapped way: the tail product's size and its operands' digits L;
  // the other ways: {0, 0} and 0.
  FftSize tail;
  std::int32_t tailLen;
};

// The cheapest plan for operands of lenA and lenB digits (each >= 0, their
// sum at most the largest transform) cut at count >= 1 positions.
[[nodiscard]] ConvolutionPlan PlanConvolution(std::int32_t lenA,
                                              std::int32_t lenB,
                                              std::int32_t count);

// The plan of the given way for the same operands and cut: a wrapped way for
// which no size below the full length wraps, and a mixed way for which no
// mixed size holds the product, become the whole way.
[[nodiscard]] ConvolutionPlan PlanConvolutionWay(ConvolutionWay way,
                                                 std::int32_t lenA,
                                                 std::int32_t lenB,
                                                 std::int32_t count);
