// The radix-4 steps over memory and the executor of a schedule's
// power-of-two part (kernels/transform_plan.h): steps over the whole
// signal, then block by block in the first-level cache the steps of each
// block, ending in tiles (tiles.h). Which steps run, and how, is the plan's;
// nothing here chooses.
//
// What it holds: WithFixedSpan; StepButterfly, MemoryStep (one step),
// MemoryStepPairOf and MemoryStepPair (two steps in one pass), MemoryTail,
// ScalarTransform (the smallest sizes); kBlockPairs; the executor:
// ScheduledSteps,
// WholeSteps, ForwardBlock, ProductBlock, Offset, ForwardTransform,
// MultiplyPoints, ProductTransform.
#pragma once

#include <cstddef>
#include <type_traits>

#include "engine/kernels/butterflies.h"
#include "engine/kernels/tiles.h"
#include "engine/kernels/transform_plan.h"

namespace FFT_KERNELS_NAMESPACE {

// Calls step(kSpan) with span as a compile-time constant when it is one of
// the spans of a cache block, and with 0 (look at span itself) otherwise. A
// step with a constant span reaches its 32 streams at constant offsets from
// one pointer instead of taking a register for each.
template <typename Step>
KERNEL_INLINE void WithFixedSpan(std::ptrdiff_t span, Step step) {
  switch (span) {
    case 2048:
      return step(std::integral_constant<std::ptrdiff_t, 2048>{});
    case 1024:
      return step(std::integral_constant<std::ptrdiff_t, 1024>{});
    case 512:
      return step(std::integral_constant<std::ptrdiff_t, 512>{});
    case 256:
      return step(std::integral_constant<std::ptrdiff_t, 256>{});
    case 128:
      return step(std::integral_constant<std::ptrdiff_t, 128>{});
    case 64:
      return step(std::integral_constant<std::ptrdiff_t, 64>{});
    default:
      return step(std::integral_constant<std::ptrdiff_t, 0>{});
  }
}

// The radix-4 butterfly at j of the block of span 4*quarter at re and im,
// with the roots of j.
template <typename T, bool kForward>
KERNEL_INLINE void StepButterfly(double* re, double* im, std::ptrdiff_t quarter,
                                 std::ptrdiff_t j, Cx<T> w1, Cx<T> w2,
                                 Cx<T> w3) {
  Quad<T> q;
  for (std::ptrdiff_t k = 0; k < 4; ++k) {
    q.x[k] = Pinned(
        Cx<T>{Load<T>(re + k * quarter + j), Load<T>(im + k * quarter + j)});
  }
  Butterfly<kForward>(q, w1, w2, w3);
  for (std::ptrdiff_t k = 0; k < 4; ++k) {
    Store(re + k * quarter + j, q.x[k].re);
    Store(im + k * quarter + j, q.x[k].im);
  }
}

// One radix-4 step of span L over `points` points of x, T wide along j.
// Blocks go two at a time where there are two: the roots of j, read once,
// serve both. Each read of a vector takes an address as a store does, and
// on processors that split 256-bit vectors in halves those run short first:
// a butterfly takes 16 halves of points, 16 of stores and 12 of roots, and
// sharing the roots saves six (single steps 8 % faster there).
template <typename T, bool kForward>
void MemoryStep(FftSplit x, std::ptrdiff_t points, std::ptrdiff_t span,
                const FftFixedTables& tables) {
  const std::ptrdiff_t quarter = span / 4;
  const double* w = tables.steps[Log2(span)];
  std::ptrdiff_t block = 0;
  for (; block + 2 * span <= points; block += 2 * span) {
    double* re = x.re + block;
    double* im = x.im + block;
    for (std::ptrdiff_t j = 0; j < quarter; j += kWidth<T>) {
      const Cx<T> w1 = Pinned(StepRoot<T>(w, 1, j)),
                  w2 = Pinned(StepRoot<T>(w, 2, j)),
                  w3 = Pinned(StepRoot<T>(w, 3, j));
      StepButterfly<T, kForward>(re, im, quarter, j, w1, w2, w3);
      StepButterfly<T, kForward>(re + span, im + span, quarter, j, w1, w2, w3);
    }
  }
  for (; block < points; block += span) {
    double* re = x.re + block;
    double* im = x.im + block;
    for (std::ptrdiff_t j = 0; j < quarter; j += kWidth<T>) {
      StepButterfly<T, kForward>(
          re, im, quarter, j, Pinned(StepRoot<T>(w, 1, j)),
          Pinned(StepRoot<T>(w, 2, j)), Pinned(StepRoot<T>(w, 3, j)));
    }
  }
}

// Two radix-4 steps in one pass: span L then L/4 (forward), or L/4 then L
// (inverse). For j < L/16 the 16 points j + m*L/16 of a block are closed
// under both steps: the step of span L combines m = r, r+4, r+8, r+12 with
// the twiddles of j + r*L/16, the step of span L/4 combines m = 4b .. 4b+3
// with the twiddles of j. Each point is read and written once for two
// steps, with the same arithmetic as two single steps.
// kFixedSpan is L when not 0.
template <typename T, bool kForward, std::ptrdiff_t kFixedSpan>
void MemoryStepPairOf(FftSplit x, std::ptrdiff_t points,
                      std::ptrdiff_t runtimeSpan,
                      const FftFixedTables& tables) {
  const std::ptrdiff_t span = kFixedSpan != 0 ? kFixedSpan : runtimeSpan;
  const std::ptrdiff_t sixteenth = span / 16;
  const double* outer = tables.steps[Log2(span)];
  const double* inner = tables.steps[Log2(span / 4)];
  for (std::ptrdiff_t block = 0; block < points; block += span) {
    double* re = x.re + block;
    double* im = x.im + block;
    for (std::ptrdiff_t j = 0; j < sixteenth; j += kWidth<T>) {
      Cx<T> v[16];
      for (std::ptrdiff_t m = 0; m < 16; ++m) {
        v[m] = {Load<T>(re + m * sixteenth + j),
                Load<T>(im + m * sixteenth + j)};
      }
      auto outerStep = [&]() {
        for (std::ptrdiff_t r = 0; r < 4; ++r) {
          const std::ptrdiff_t at = j + r * sixteenth;
          Quad<T> q = {{v[r], v[r + 4], v[r + 8], v[r + 12]}};
          const Cx<T> w1 = StepRoot<T>(outer, 1, at),
                      w2 = StepRoot<T>(outer, 2, at),
                      w3 = StepRoot<T>(outer, 3, at);
          Butterfly<kForward>(q, w1, w2, w3);
          for (std::ptrdiff_t k = 0; k < 4; ++k) v[r + 4 * k] = q.x[k];
        }
      };
      auto innerStep = [&]() {
        const Cx<T> w1 = StepRoot<T>(inner, 1, j),
                    w2 = StepRoot<T>(inner, 2, j),
                    w3 = StepRoot<T>(inner, 3, j);
        for (std::ptrdiff_t b = 0; b < 16; b += 4) {
          Quad<T> q = {{v[b], v[b + 1], v[b + 2], v[b + 3]}};
          Butterfly<kForward>(q, w1, w2, w3);
          for (std::ptrdiff_t k = 0; k < 4; ++k) v[b + k] = q.x[k];
        }
      };
      if constexpr (kForward) {
        outerStep();
        innerStep();
      } else {
        innerStep();
        outerStep();
      }
      for (std::ptrdiff_t m = 0; m < 16; ++m) {
        Store(re + m * sixteenth + j, v[m].re);
        Store(im + m * sixteenth + j, v[m].im);
      }
    }
  }
}

template <typename T, bool kForward>
void MemoryStepPair(FftSplit x, std::ptrdiff_t points, std::ptrdiff_t span,
                    const FftFixedTables& tables) {
  WithFixedSpan(span, [&](auto fixed) {
    MemoryStepPairOf<T, kForward, decltype(fixed)::value>(x, points, span,
                                                          tables);
  });
}

// Whether the set has steps that go two to a pass inside a cached block. A
// pair holds 32 vectors at once: the widest set's registers take them, and
// on two lanes the spilled 128-bit halves measured neither faster nor
// slower. The four-lane set has 16 registers of 256 bits: each pass of a
// pair over its 16 complex vectors stores about 50 spilled vectors beside
// its 32 results, and on a processor with only that set 256-bit stores are
// the scarcest resource; single steps, which spill none, measured faster
// there (products 7 %, squares 4 %). A set without pairs does not compile
// them, and its plans hold none.
constexpr bool kBlockPairs = kLanes != 4;

// The steps of a cached block as the schedule lists them, in that order:
// each a single step of its span over `points` points of x or, with pair,
// two in one pass.
template <bool kForward>
void ScheduledSteps(FftSplit x, std::ptrdiff_t points,
                    const FftBlockStep* steps, std::int32_t count,
                    const FftFixedTables& tables) {
  for (std::int32_t k = 0; k < count; ++k) {
    const std::ptrdiff_t span = std::ptrdiff_t{1} << steps[k].logSpan;
    if constexpr (kBlockPairs) {
      if (steps[k].pair) {
        MemoryStepPair<Vec, kForward>(x, points, span, tables);
        continue;
      }
    }
    MemoryStep<Vec, kForward>(x, points, span, tables);
  }
}

// The single steps over the whole signal, of spans 2^logs[k] for k < count:
// forward largest first, on the way back from the smallest up.
template <bool kForward>
void WholeSteps(FftSplit x, std::ptrdiff_t points, const std::uint8_t* logs,
                std::int32_t count, const FftFixedTables& tables) {
  for (std::int32_t k = 0; k < count; ++k) {
    const std::uint8_t log = logs[kForward ? k : count - 1 - k];
    MemoryStep<Vec, kForward>(x, points, std::ptrdiff_t{1} << log, tables);
  }
}

// The untwiddled step of span 4 or 2 over single doubles.
template <bool kForward>
void MemoryTail(FftSplit x, std::ptrdiff_t points, std::ptrdiff_t span) {
  if (span == 2) {
    for (std::ptrdiff_t k = 0; k < points; k += 2) {
      const double re = x.re[k], im = x.im[k];
      x.re[k] = re + x.re[k + 1];
      x.im[k] = im + x.im[k + 1];
      x.re[k + 1] = re - x.re[k + 1];
      x.im[k + 1] = im - x.im[k + 1];
    }
    return;
  }
  if (span != 4) return;
  for (std::ptrdiff_t k = 0; k < points; k += 4) {
    Quad<double> q;
    for (std::ptrdiff_t i = 0; i < 4; ++i) q.x[i] = {x.re[k + i], x.im[k + i]};
    Butterfly<kForward>(q);
    for (std::ptrdiff_t i = 0; i < 4; ++i) {
      x.re[k + i] = q.x[i].re;
      x.im[k + i] = q.x[i].im;
    }
  }
}

// The whole transform on single doubles, for the smallest sizes.
template <bool kForward>
void ScalarTransform(FftSplit x, std::ptrdiff_t points,
                     const FftFixedTables& tables) {
  std::ptrdiff_t tail = points;
  while (tail >= 8) tail /= 4;
  if constexpr (kForward) {
    for (std::ptrdiff_t span = points; span >= 8; span /= 4) {
      MemoryStep<double, true>(x, points, span, tables);
    }
    MemoryTail<true>(x, points, tail);
  } else {
    MemoryTail<false>(x, points, tail);
    for (std::ptrdiff_t span = tail * 4; span <= points; span *= 4) {
      MemoryStep<double, false>(x, points, span, tables);
    }
  }
}

// The forward steps of one block of the plan's block points, tiles
// included.
void ForwardBlock(FftSplit x, const FftTransformPlan& plan,
                  const FftFixedTables& tables) {
  ScheduledSteps<true>(x, plan.block, plan.forward, plan.forwardCount, tables);
  WithTileSpan(plan.tileSpan, [&](auto tile) {
    ForwardTiles<decltype(tile)::value>(x, plan.block, tables);
  });
}

// The forward steps of x's block, the product with spectrum's block and the
// inverse steps back up to the block, in product, while the block is
// cached.
void ProductBlock(FftSplit x, FftSplit spectrum, FftSplit product,
                  const FftTransformPlan& plan, const FftFixedTables& tables) {
  ScheduledSteps<true>(x, plan.block, plan.forward, plan.forwardCount, tables);
  WithTileSpan(plan.tileSpan, [&](auto tile) {
    ProductTiles<decltype(tile)::value>(x, spectrum, product, plan.block,
                                        tables);
  });
  ScheduledSteps<false>(product, plan.block, plan.inverse, plan.inverseCount,
                        tables);
}

FftSplit Offset(FftSplit x, std::ptrdiff_t by) {
  return {x.re + by, x.im + by};
}

// The forward transform of the plan's power-of-two part, plan.points points
// of x: the steps over the whole signal, then each block's.
void ForwardTransform(FftSplit x, const FftTransformPlan& plan,
                      const FftFixedTables& tables) {
  const std::ptrdiff_t points = plan.points;
  if (plan.scalar) {
    ScalarTransform<true>(x, points, tables);
    return;
  }
  WholeSteps<true>(x, points, plan.wholeLog, plan.wholeCount, tables);
  for (std::ptrdiff_t base = 0; base < points; base += plan.block) {
    ForwardBlock(Offset(x, base), plan, tables);
  }
}

// product[k] = spectrum[k] * x[k] for k < points; x, spectrum or both may be
// product.
void MultiplyPoints(FftSplit product, FftSplit spectrum, FftSplit x,
                    std::ptrdiff_t points) {
  for (std::ptrdiff_t k = 0; k < points; ++k) {
    const Cx<double> p = Cx<double>{spectrum.re[k], spectrum.im[k]} *
                         Cx<double>{x.re[k], x.im[k]};
    product.re[k] = p.re;
    product.im[k] = p.im;
  }
}

// x transformed forward, multiplied by spectrum (a forward transform, or x
// itself for a square) into product, which may be x, and product
// transformed back, over the plan's power-of-two part.
void ProductTransform(FftSplit x, FftSplit spectrum, FftSplit product,
                      const FftTransformPlan& plan,
                      const FftFixedTables& tables) {
  const std::ptrdiff_t points = plan.points;
  if (plan.scalar) {
    ScalarTransform<true>(x, points, tables);
    MultiplyPoints(product, spectrum, x, points);
    ScalarTransform<false>(product, points, tables);
    return;
  }
  WholeSteps<true>(x, points, plan.wholeLog, plan.wholeCount, tables);
  for (std::ptrdiff_t base = 0; base < points; base += plan.block) {
    ProductBlock(Offset(x, base), Offset(spectrum, base), Offset(product, base),
                 plan, tables);
  }
  WholeSteps<false>(product, points, plan.wholeLog, plan.wholeCount, tables);
}

}  // namespace FFT_KERNELS_NAMESPACE
