// Tiles: the last spans of a cached block, one block per lane. kLanes
// blocks of S points are loaded as S column vectors (lane l holding block
// l; LoadTile and StoreTile are the vocabulary's), transformed there, and
// stored back; the forward transform leaves a
// tile transposed, which only the pointwise product and the inverse see.
//
// What it holds: EightPointRoots, TileQuad, EightPointTile (the eight-point
// tile as a radix-2 step and two four-point steps), TileTransform,
// ForwardTiles, ProductTiles (transform, product and
// way back without leaving the registers), and the tile span a block ends
// with: kMaxTileSpan (the kernel shape's), WithTileSpan.
#pragma once

#include <cstddef>
#include <type_traits>

#include "engine/kernels/butterflies.h"

namespace FFT_KERNELS_NAMESPACE {

// The eight-point tile's twiddles w and w^3 (w = e^(2*pi*i/8)) in every
// lane, read once per pass over the tiles: the tiles' stores could alias the
// table, so the compiler cannot hoist the reads out of the loop itself.
struct EightPointRoots {
  Cx<Vec> w[2];
};
KERNEL_INLINE EightPointRoots EightPointRootsOf(const FftFixedTables& tables) {
  const Cx<double> w1 = StepRoot<double>(tables.steps[3], 1, 1);
  const Cx<double> w3 = StepRoot<double>(tables.steps[3], 3, 1);
  return {{{Splat(w1.re), Splat(w1.im)}, {Splat(w3.re), Splat(w3.im)}}};
}

// The untwiddled four-point step on the vectors from..from+3 of a tile.
template <bool kForward>
KERNEL_INLINE void TileQuad(Vec* re, Vec* im, std::ptrdiff_t from) {
  Quad<Vec> q;
  for (std::ptrdiff_t k = 0; k < 4; ++k) q.x[k] = {re[from + k], im[from + k]};
  Butterfly<kForward>(q);
  for (std::ptrdiff_t k = 0; k < 4; ++k) {
    re[from + k] = q.x[k].re;
    im[from + k] = q.x[k].im;
  }
}

// The eight-point transform as a radix-2 step of span 8 (pairs s, s+4,
// twiddles w^s, w^2 = i exactly) and two untwiddled four-point steps on its
// halves: fewer products than a twiddled radix-4 step of span 8 and a
// radix-2 tail, and halves that need no registers of each other between the
// two ends. The inverse runs the mirrored steps in the opposite order.
template <bool kForward>
KERNEL_INLINE void EightPointTile(Vec* re, Vec* im,
                                  const EightPointRoots& eight) {
  const Cx<Vec>* roots = eight.w;
  auto pairs = [&]() {
    for (std::ptrdiff_t s = 0; s < 4; ++s) {
      const Cx<Vec> a = {re[s], im[s]};
      Cx<Vec> b = {re[s + 4], im[s + 4]};
      if constexpr (kForward) {
        const Cx<Vec> sum = a + b;
        b = a - b;
        if (s == 1 || s == 3) b = b * roots[s / 2];
        if (s == 2) b = TimesI(b);
        re[s] = sum.re;
        im[s] = sum.im;
      } else {
        if (s == 1 || s == 3) b = TimesConjugate(b, roots[s / 2]);
        if (s == 2) b = TimesMinusI(b);
        const Cx<Vec> sum = a + b;
        b = a - b;
        re[s] = sum.re;
        im[s] = sum.im;
      }
      re[s + 4] = b.re;
      im[s + 4] = b.im;
    }
  };
  if constexpr (kForward) {
    pairs();
    TileQuad<true>(re, im, 0);
    TileQuad<true>(re, im, 4);
  } else {
    TileQuad<false>(re, im, 0);
    TileQuad<false>(re, im, 4);
    pairs();
  }
}

// The transform of S points held as S vectors, lane l being block l.
template <std::ptrdiff_t S, bool kForward>
KERNEL_INLINE void TileTransform(Vec* re, Vec* im, const FftFixedTables& tables,
                                 const EightPointRoots& eight) {
  constexpr std::ptrdiff_t kTail = S == 2 || S == 8 || S == 32 ? 2 : 4;
  auto step = [&](std::ptrdiff_t span) {
    const std::ptrdiff_t quarter = span / 4;
    const double* w = tables.steps[Log2(span)];
    for (std::ptrdiff_t block = 0; block < S; block += span) {
      for (std::ptrdiff_t j = 0; j < quarter; ++j) {
        Quad<Vec> q;
        for (std::ptrdiff_t k = 0; k < 4; ++k) {
          q.x[k] = {re[block + k * quarter + j], im[block + k * quarter + j]};
        }
        if (j == 0) {
          // Every root is exactly 1 here, and a product by it changes no
          // bit: the untwiddled butterfly gives the same points.
          Butterfly<kForward>(q);
        } else {
          Cx<Vec> roots[3];
          for (std::ptrdiff_t f = 0; f < 3; ++f) {
            const Cx<double> root = StepRoot<double>(w, f + 1, j);
            roots[f] = {Splat(root.re), Splat(root.im)};
          }
          Butterfly<kForward>(q, roots[0], roots[1], roots[2]);
        }
        for (std::ptrdiff_t k = 0; k < 4; ++k) {
          re[block + k * quarter + j] = q.x[k].re;
          im[block + k * quarter + j] = q.x[k].im;
        }
      }
    }
  };
  auto tail = [&]() {
    for (std::ptrdiff_t k = 0; k < S; k += kTail) {
      if constexpr (kTail == 2) {
        const Vec r = re[k], i = im[k];
        re[k] = r + re[k + 1];
        im[k] = i + im[k + 1];
        re[k + 1] = r - re[k + 1];
        im[k + 1] = i - im[k + 1];
      } else {
        TileQuad<kForward>(re, im, k);
      }
    }
  };
  if constexpr (S == 8) {
    EightPointTile<kForward>(re, im, eight);
    return;
  }
  if constexpr (kForward) {
    for (std::ptrdiff_t span = S; span >= 8; span /= 4) step(span);
    tail();
  } else {
    tail();
    for (std::ptrdiff_t span = kTail * 4; span <= S; span *= 4) step(span);
  }
}

// The forward transform of every tile of x, left transposed: column s of a
// tile at base + s*W.
template <std::ptrdiff_t S>
void ForwardTiles(FftSplit x, std::ptrdiff_t points,
                  const FftFixedTables& tables) {
  constexpr std::ptrdiff_t kTilePoints = S * kLanes;
  const EightPointRoots eight = EightPointRootsOf(tables);
  for (std::ptrdiff_t base = 0; base < points; base += kTilePoints) {
    Vec re[S], im[S];
    LoadTile<S>(x.re + base, re);
    LoadTile<S>(x.im + base, im);
    TileTransform<S, true>(re, im, tables, eight);
    for (std::ptrdiff_t s = 0; s < S; ++s) {
      Store(x.re + base + s * kLanes, re[s]);
      Store(x.im + base + s * kLanes, im[s]);
    }
  }
}

// For every tile: the forward transform of x's tile, its product with the
// transposed tile of spectrum (or its square when spectrum is x), and the
// inverse transform of that, stored into product untransposed (product may
// be x). The product never leaves the registers.
template <std::ptrdiff_t S>
void ProductTiles(FftSplit x, FftSplit spectrum, FftSplit product,
                  std::ptrdiff_t points, const FftFixedTables& tables) {
  constexpr std::ptrdiff_t kTilePoints = S * kLanes;
  const bool square = spectrum.re == x.re;
  const EightPointRoots eight = EightPointRootsOf(tables);
  for (std::ptrdiff_t base = 0; base < points; base += kTilePoints) {
    Vec re[S], im[S];
    LoadTile<S>(x.re + base, re);
    LoadTile<S>(x.im + base, im);
    TileTransform<S, true>(re, im, tables, eight);
    for (std::ptrdiff_t s = 0; s < S; ++s) {
      const Cx<Vec> p = {re[s], im[s]};
      const Cx<Vec> q =
          square ? p
                 : Cx<Vec>{Load<Vec>(spectrum.re + base + s * kLanes),
                           Load<Vec>(spectrum.im + base + s * kLanes)};
      const Cx<Vec> r = p * q;
      re[s] = r.re;
      im[s] = r.im;
    }
    TileTransform<S, false>(re, im, tables, eight);
    StoreTile<S>(product.re + base, re);
    StoreTile<S>(product.im + base, im);
  }
}

// The widest tile: 2*kLanes points per lane, or 4*kLanes on two lanes, where
// the tile's sixteen vectors still nearly fit the registers and save the
// span-8 step a pass of its own over the block. The schedule builder takes
// it from the kernels' shape.
constexpr std::ptrdiff_t kMaxTileSpan = kLanes == 2 ? 4 * kLanes : 2 * kLanes;

// Calls tiles(S) with the tile span S as a compile-time constant.
template <typename Tiles>
KERNEL_INLINE void WithTileSpan(std::ptrdiff_t tileSpan, Tiles tiles) {
  if (tileSpan == kLanes) {
    tiles(std::integral_constant<std::ptrdiff_t, kLanes>{});
  } else if (kMaxTileSpan == 2 * kLanes || tileSpan == 2 * kLanes) {
    tiles(std::integral_constant<std::ptrdiff_t, 2 * kLanes>{});
  } else {
    tiles(std::integral_constant<std::ptrdiff_t, kMaxTileSpan>{});
  }
}

}  // namespace FFT_KERNELS_NAMESPACE
