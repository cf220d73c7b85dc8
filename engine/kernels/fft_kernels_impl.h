// The kernels, written once over a vector of FFT_LANES doubles. Each
// translation unit that includes this file defines FFT_LANES and
// FFT_SET_NAME (the set's name, which names its table kFftKernels<name>)
// first and is compiled with its own instruction-set flags. Everything here
// lives in that unit's own namespace, so no function built for one
// instruction set can be merged with (and run in place of) another's.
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
#include <cstring>
#include <type_traits>

#if FFT_LANES == 4 && defined(__AVX__)
#include <immintrin.h>
#endif

#include "engine/kernels/always_inline.h"
#include "engine/kernels/fft_kernels.h"

#ifndef FFT_LANES
#error "FFT_LANES must be defined before including fft_kernels_impl.h"
#endif
#ifndef FFT_SET_NAME
#error "FFT_SET_NAME must be defined before including fft_kernels_impl.h"
#endif
#define FFT_JOIN_NAMES(a, b) a##b
#define FFT_JOINED(a, b) FFT_JOIN_NAMES(a, b)
#define FFT_KERNELS_NAMESPACE FFT_JOINED(fft_kernels_, FFT_SET_NAME)

namespace FFT_KERNELS_NAMESPACE {

constexpr std::ptrdiff_t kLanes = FFT_LANES;
using Vec = double __attribute__((vector_size(8 * FFT_LANES)));
using IntVec = std::int32_t __attribute__((vector_size(4 * FFT_LANES)));
// Raw bits: bytes of digits, and doubles.
using ByteBits = std::uint8_t __attribute__((vector_size(FFT_LANES)));
using DoubleBits = std::uint64_t __attribute__((vector_size(8 * FFT_LANES)));

// Steps with spans up to this many points run block by block, so that a
// block (32 KiB of doubles) stays in the first-level cache across them.
constexpr std::ptrdiff_t kCacheBlockPoints = 2048;
// Below this many points the whole transform runs on single doubles: the
// tiles need FFT_LANES blocks of up to 4*FFT_LANES points, and a size this
// small costs little either way.
constexpr std::ptrdiff_t kVectorMinPoints = 8 * kLanes * kLanes;
static_assert(kCacheBlockPoints >= kVectorMinPoints);

// 1.5 * 2^52: adding and subtracting it rounds a double of magnitude below
// 2^51 to the nearest integer in the default rounding mode.
constexpr double kRoundingShift = 6755399441055744.0;

// ---- Loads, stores and lanes -------------------------------------------

template <typename T>
T Load(const double* p);
template <>
KERNEL_INLINE double Load<double>(const double* p) {
  return *p;
}
template <>
KERNEL_INLINE Vec Load<Vec>(const double* p) {
  Vec v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
KERNEL_INLINE void Store(double* p, double v) { *p = v; }
KERNEL_INLINE void Store(double* p, Vec v) { std::memcpy(p, &v, sizeof v); }

template <typename T>
constexpr std::ptrdiff_t kWidth = sizeof(T) / sizeof(double);

KERNEL_INLINE Vec Splat(double s) {
  Vec v = {};
  for (std::ptrdiff_t l = 0; l < kLanes; ++l) v[l] = s;
  return v;
}

// The shuffles of a transpose, each one the processors do in a single
// instruction without an index vector: the even (Low) or odd (High) lanes
// of a and b interleaved, and (four lanes or more) the even (EvenPairs) or
// odd (OddPairs) pairs of lanes of a followed by those of b.
#if FFT_LANES == 2
KERNEL_INLINE Vec UnpackLow(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 0, 2);
}
KERNEL_INLINE Vec UnpackHigh(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 1, 3);
}
#elif FFT_LANES == 4
KERNEL_INLINE Vec UnpackLow(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 0, 4, 2, 6);
}
KERNEL_INLINE Vec UnpackHigh(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 1, 5, 3, 7);
}
KERNEL_INLINE Vec EvenPairs(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 0, 1, 4, 5);
}
KERNEL_INLINE Vec OddPairs(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 2, 3, 6, 7);
}
#elif FFT_LANES == 8
KERNEL_INLINE Vec UnpackLow(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 0, 8, 2, 10, 4, 12, 6, 14);
}
KERNEL_INLINE Vec UnpackHigh(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 1, 9, 3, 11, 5, 13, 7, 15);
}
KERNEL_INLINE Vec EvenPairs(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 0, 1, 4, 5, 8, 9, 12, 13);
}
KERNEL_INLINE Vec OddPairs(Vec a, Vec b) {
  return __builtin_shufflevector(a, b, 2, 3, 6, 7, 10, 11, 14, 15);
}
#else
#error "FFT_LANES must be 2, 4 or 8"
#endif

// Transposes the W x W matrix whose rows are v[0..W). The first round
// unpacks row pairs, so each pair of lanes holds a column's two entries of
// two rows; each later round, stride s, gathers the pairs of rows k and
// k+s: the even pairs hold the columns of one half, the odd pairs the other.
KERNEL_INLINE void Transpose(Vec* v) {
  Vec next[kLanes];
  for (std::ptrdiff_t k = 0; k < kLanes; k += 2) {
    next[k] = UnpackLow(v[k], v[k + 1]);
    next[k + 1] = UnpackHigh(v[k], v[k + 1]);
  }
  for (std::ptrdiff_t k = 0; k < kLanes; ++k) v[k] = next[k];
#if FFT_LANES > 2
  for (std::ptrdiff_t stride = 2; stride < kLanes; stride *= 2) {
    for (std::ptrdiff_t k = 0; k < kLanes; ++k) {
      if ((k & stride) != 0) continue;
      next[k] = EvenPairs(v[k], v[k + stride]);
      next[k + stride] = OddPairs(v[k], v[k + stride]);
    }
    for (std::ptrdiff_t k = 0; k < kLanes; ++k) v[k] = next[k];
  }
#endif
}

// ---- Complex arithmetic over doubles or vectors ------------------------

template <typename T>
struct Cx {
  T re;
  T im;
};
template <typename T>
KERNEL_INLINE Cx<T> operator+(Cx<T> a, Cx<T> b) {
  return {a.re + b.re, a.im + b.im};
}
template <typename T>
KERNEL_INLINE Cx<T> operator-(Cx<T> a, Cx<T> b) {
  return {a.re - b.re, a.im - b.im};
}
template <typename T>
KERNEL_INLINE Cx<T> operator*(Cx<T> a, Cx<T> b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
// a * conj(w), without forming conj(w).
template <typename T>
KERNEL_INLINE Cx<T> TimesConjugate(Cx<T> a, Cx<T> w) {
  return {a.re * w.re + a.im * w.im, a.im * w.re - a.re * w.im};
}
template <typename T>
KERNEL_INLINE Cx<T> TimesI(Cx<T> a) {
  return {-a.im, a.re};
}
template <typename T>
KERNEL_INLINE Cx<T> TimesMinusI(Cx<T> a) {
  return {a.im, -a.re};
}

template <typename T>
struct Quad {
  Cx<T> x[4];
};

template <typename T>
KERNEL_INLINE void ForwardButterfly(Quad<T>& q, Cx<T> w1, Cx<T> w2, Cx<T> w3) {
  const Cx<T> a0 = q.x[0] + q.x[2], a1 = q.x[0] - q.x[2];
  const Cx<T> b0 = q.x[1] + q.x[3], b1 = TimesI(q.x[1] - q.x[3]);
  q.x[0] = a0 + b0;
  q.x[1] = (a0 - b0) * w2;
  q.x[2] = (a1 + b1) * w1;
  q.x[3] = (a1 - b1) * w3;
}
template <typename T>
KERNEL_INLINE void InverseButterfly(Quad<T>& q, Cx<T> w1, Cx<T> w2, Cx<T> w3) {
  const Cx<T> u1 = TimesConjugate(q.x[1], w2);
  const Cx<T> u2 = TimesConjugate(q.x[2], w1);
  const Cx<T> u3 = TimesConjugate(q.x[3], w3);
  const Cx<T> a0 = q.x[0] + u1, b0 = q.x[0] - u1;
  const Cx<T> a1 = u2 + u3, b1 = TimesMinusI(u2 - u3);
  q.x[0] = a0 + a1;
  q.x[1] = b0 + b1;
  q.x[2] = a0 - a1;
  q.x[3] = b0 - b1;
}
// Span 4: every twiddle is 1.
template <typename T>
KERNEL_INLINE void ForwardButterfly(Quad<T>& q) {
  const Cx<T> a0 = q.x[0] + q.x[2], a1 = q.x[0] - q.x[2];
  const Cx<T> b0 = q.x[1] + q.x[3], b1 = TimesI(q.x[1] - q.x[3]);
  q.x[0] = a0 + b0;
  q.x[1] = a0 - b0;
  q.x[2] = a1 + b1;
  q.x[3] = a1 - b1;
}
template <typename T>
KERNEL_INLINE void InverseButterfly(Quad<T>& q) {
  const Cx<T> a0 = q.x[0] + q.x[1], b0 = q.x[0] - q.x[1];
  const Cx<T> a1 = q.x[2] + q.x[3], b1 = TimesMinusI(q.x[2] - q.x[3]);
  q.x[0] = a0 + a1;
  q.x[1] = b0 + b1;
  q.x[2] = a0 - a1;
  q.x[3] = b0 - b1;
}

KERNEL_INLINE std::int32_t Log2(std::ptrdiff_t n) {
  std::int32_t log = 0;
  while ((std::ptrdiff_t{1} << log) < n) ++log;
  return log;
}

// ---- Steps over memory -------------------------------------------------

// w^(f*j) of a step, f = 1..3, as T (j .. j+width-1 for vectors).
template <typename T>
KERNEL_INLINE Cx<T> StepRoot(const double* run, std::ptrdiff_t f,
                             std::ptrdiff_t j) {
  const double* at = run + StepRootAt(f, j);
  return {Load<T>(at), Load<T>(at + kFftTableGroup)};
}

// phi^j of a size's weights (j .. j+width-1 for vectors).
template <typename T>
KERNEL_INLINE Cx<T> Weight(const double* run, std::ptrdiff_t j) {
  const double* at = run + WeightAt(j);
  return {Load<T>(at), Load<T>(at + kFftTableGroup)};
}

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

// v as it is, but held in registers from here on: the compiler may no
// longer fold its reads into the arithmetic that uses it. On the four-lane
// set it folds each twiddle into both of its products and reads points
// twice to save registers, 22 loads per radix-4 butterfly where 14 do, and
// loads are what such a step runs short of first on a processor with only
// AVX2 (pinned, products 3 % faster there).
template <typename T>
KERNEL_INLINE Cx<T> Pinned(Cx<T> v) {
#if FFT_LANES == 4 && defined(__AVX2__)
  if constexpr (!std::is_same_v<T, double>) {
    asm("" : "+x"(v.re), "+x"(v.im));
  }
#endif
  return v;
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
  if constexpr (kForward) {
    ForwardButterfly(q, w1, w2, w3);
  } else {
    InverseButterfly(q, w1, w2, w3);
  }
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
          if constexpr (kForward) {
            ForwardButterfly(q, w1, w2, w3);
          } else {
            InverseButterfly(q, w1, w2, w3);
          }
          for (std::ptrdiff_t k = 0; k < 4; ++k) v[r + 4 * k] = q.x[k];
        }
      };
      auto innerStep = [&]() {
        const Cx<T> w1 = StepRoot<T>(inner, 1, j),
                    w2 = StepRoot<T>(inner, 2, j),
                    w3 = StepRoot<T>(inner, 3, j);
        for (std::ptrdiff_t b = 0; b < 16; b += 4) {
          Quad<T> q = {{v[b], v[b + 1], v[b + 2], v[b + 3]}};
          if constexpr (kForward) {
            ForwardButterfly(q, w1, w2, w3);
          } else {
            InverseButterfly(q, w1, w2, w3);
          }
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

// The steps of spans high down to low (forward) or low up to high
// (inverse), spans a factor 4 apart, none when high < low; with kPairs, two to
// a pass where both steps work on whole vectors. Pairs pay only inside a cached
// block: over the whole signal their 32 streams, 4 KiB apart, contend for the
// same cache sets.
template <bool kForward, bool kPairs>
void VectorSteps(FftSplit x, std::ptrdiff_t points, std::ptrdiff_t high,
                 std::ptrdiff_t low, const FftFixedTables& tables) {
  if constexpr (kForward) {
    std::ptrdiff_t span = high;
    while (span >= low) {
      if (kPairs && span / 4 >= low && span / 16 >= kLanes) {
        MemoryStepPair<Vec, true>(x, points, span, tables);
        span /= 16;
      } else {
        MemoryStep<Vec, true>(x, points, span, tables);
        span /= 4;
      }
    }
  } else {
    std::ptrdiff_t span = low;
    while (span <= high) {
      if (kPairs && span * 4 <= high && span / 4 >= kLanes) {
        MemoryStepPair<Vec, false>(x, points, span * 4, tables);
        span *= 16;
      } else {
        MemoryStep<Vec, false>(x, points, span, tables);
        span *= 4;
      }
    }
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
    if constexpr (kForward) {
      ForwardButterfly(q);
    } else {
      InverseButterfly(q);
    }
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

// ---- Tiles: the last spans, one block per lane -------------------------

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
  if constexpr (kForward) {
    ForwardButterfly(q);
  } else {
    InverseButterfly(q);
  }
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
          if constexpr (kForward) {
            ForwardButterfly(q);
          } else {
            InverseButterfly(q);
          }
        } else {
          Cx<Vec> roots[3];
          for (std::ptrdiff_t f = 0; f < 3; ++f) {
            const Cx<double> root = StepRoot<double>(w, f + 1, j);
            roots[f] = {Splat(root.re), Splat(root.im)};
          }
          if constexpr (kForward) {
            ForwardButterfly(q, roots[0], roots[1], roots[2]);
          } else {
            InverseButterfly(q, roots[0], roots[1], roots[2]);
          }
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

#if FFT_LANES == 4
// The 4 x 4 blocks of a tile on four lanes move through 128-bit halves:
// each vector is put together from two halves of rows in memory, so one
// round of unpacks finishes the transpose. The pairs round in registers
// would cross the 128-bit halves, which on processors that split 256-bit
// vectors costs several times an unpack.
using Half = double __attribute__((vector_size(16)));
KERNEL_INLINE Vec JoinHalves(const double* low, const double* high) {
  Half lo, hi;
  std::memcpy(&lo, low, sizeof lo);
  std::memcpy(&hi, high, sizeof hi);
  return __builtin_shufflevector(lo, hi, 0, 1, 2, 3);
}
KERNEL_INLINE void StoreHalves(double* low, double* high, Vec v) {
  const Half lo = __builtin_shufflevector(v, v, 0, 1);
#if defined(__AVX__)
  // The high half by an extract, which the compiler would otherwise form
  // with a lane-crossing permute.
  const Half hi = _mm256_extractf128_pd(v, 1);
#else
  const Half hi = __builtin_shufflevector(v, v, 2, 3);
#endif
  std::memcpy(low, &lo, sizeof lo);
  std::memcpy(high, &hi, sizeof hi);
}

// Rows r0..r3 (4 doubles each, `stride` apart from rows) as columns c0..c3:
// pairs t0 = (r0, r2) and t1 = (r1, r3) of the first two doubles unpack into
// c0 and c1, those of the last two into c2 and c3.
KERNEL_INLINE void LoadTransposed(const double* rows, std::ptrdiff_t stride,
                                  Vec* columns) {
  const double* r[4] = {rows, rows + stride, rows + 2 * stride,
                        rows + 3 * stride};
  for (std::ptrdiff_t k = 0; k < 4; k += 2) {
    const Vec t0 = JoinHalves(r[0] + k, r[2] + k);
    const Vec t1 = JoinHalves(r[1] + k, r[3] + k);
    columns[k] = UnpackLow(t0, t1);
    columns[k + 1] = UnpackHigh(t0, t1);
  }
}
KERNEL_INLINE void StoreTransposed(double* rows, std::ptrdiff_t stride,
                                   const Vec* columns) {
  double* r[4] = {rows, rows + stride, rows + 2 * stride, rows + 3 * stride};
  for (std::ptrdiff_t k = 0; k < 4; k += 2) {
    const Vec t0 = UnpackLow(columns[k], columns[k + 1]);
    const Vec t1 = UnpackHigh(columns[k], columns[k + 1]);
    StoreHalves(r[0] + k, r[2] + k, t0);
    StoreHalves(r[1] + k, r[3] + k, t1);
  }
}
#endif

// Rows of one part of a tile (W blocks of S points from base) into S column
// vectors, and back.
template <std::ptrdiff_t S>
KERNEL_INLINE void LoadTile(const double* base, Vec* columns) {
  for (std::ptrdiff_t half = 0; half < S / kLanes; ++half) {
    Vec* part = columns + half * kLanes;
#if FFT_LANES == 4
    LoadTransposed(base + half * kLanes, S, part);
#else
    for (std::ptrdiff_t b = 0; b < kLanes; ++b) {
      part[b] = Load<Vec>(base + b * S + half * kLanes);
    }
    Transpose(part);
#endif
  }
}
template <std::ptrdiff_t S>
KERNEL_INLINE void StoreTile(double* base, Vec* columns) {
  for (std::ptrdiff_t half = 0; half < S / kLanes; ++half) {
    Vec* part = columns + half * kLanes;
#if FFT_LANES == 4
    StoreTransposed(base + half * kLanes, S, part);
#else
    Transpose(part);
    for (std::ptrdiff_t b = 0; b < kLanes; ++b) {
      Store(base + b * S + half * kLanes, part[b]);
    }
#endif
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
// span-8 step a pass of its own over the block.
constexpr std::ptrdiff_t kMaxTileSpan = kLanes == 2 ? 4 * kLanes : 2 * kLanes;

// The span of the tiles that end the steps of a block of `span` points:
// a power of 4 below span, kLanes up to kMaxTileSpan.
KERNEL_INLINE std::ptrdiff_t TileSpanOf(std::ptrdiff_t span) {
  std::ptrdiff_t tileSpan = span;
  while (tileSpan > kMaxTileSpan) tileSpan /= 4;
  return tileSpan;
}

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

// Whether the steps inside a cached block go two to a pass. A pair holds 32
// vectors at once: the widest set's registers take them, and on two lanes
// the spilled 128-bit halves measured neither faster nor slower. The
// four-lane set has 16 registers of 256 bits: each pass of a pair over its
// 16 complex vectors stores about 50 spilled vectors beside its 32 results,
// and on a processor with only that set 256-bit stores are the scarcest
// resource; single steps, which spill none, measured faster there
// (products 7 %, squares 4 %).
constexpr bool kBlockPairs = kLanes != 4;

// The forward steps of one block of `span` points, from that span down,
// tiles included.
void ForwardBlock(FftSplit x, std::ptrdiff_t span,
                  const FftFixedTables& tables) {
  const std::ptrdiff_t tileSpan = TileSpanOf(span);
  VectorSteps<true, kBlockPairs>(x, span, span, tileSpan * 4, tables);
  WithTileSpan(tileSpan, [&](auto tile) {
    ForwardTiles<decltype(tile)::value>(x, span, tables);
  });
}

// The forward steps of x's block, the product with spectrum's block and the
// inverse steps back up to `span`, in product, while the block is cached.
void ProductBlock(FftSplit x, FftSplit spectrum, FftSplit product,
                  std::ptrdiff_t span, const FftFixedTables& tables) {
  const std::ptrdiff_t tileSpan = TileSpanOf(span);
  VectorSteps<true, kBlockPairs>(x, span, span, tileSpan * 4, tables);
  WithTileSpan(tileSpan, [&](auto tile) {
    ProductTiles<decltype(tile)::value>(x, spectrum, product, span, tables);
  });
  VectorSteps<false, kBlockPairs>(product, span, span, tileSpan * 4, tables);
}

// Spans above a cache block stream the whole signal; below, each block runs
// all its remaining steps while it is in the first-level cache.
KERNEL_INLINE std::ptrdiff_t CacheBlockOf(std::ptrdiff_t points) {
  std::ptrdiff_t block = points;
  while (block > kCacheBlockPoints) block /= 4;
  return block;
}

FftSplit Offset(FftSplit x, std::ptrdiff_t by) {
  return {x.re + by, x.im + by};
}

void ForwardTransform(FftSplit x, std::ptrdiff_t points,
                      const FftFixedTables& tables) {
  if (points < kVectorMinPoints) {
    ScalarTransform<true>(x, points, tables);
    return;
  }
  const std::ptrdiff_t block = CacheBlockOf(points);
  VectorSteps<true, false>(x, points, points, block * 4, tables);
  for (std::ptrdiff_t base = 0; base < points; base += block) {
    ForwardBlock(Offset(x, base), block, tables);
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
// transformed back.
void ProductTransform(FftSplit x, FftSplit spectrum, FftSplit product,
                      std::ptrdiff_t points, const FftFixedTables& tables) {
  if (points < kVectorMinPoints) {
    ScalarTransform<true>(x, points, tables);
    MultiplyPoints(product, spectrum, x, points);
    ScalarTransform<false>(product, points, tables);
    return;
  }
  const std::ptrdiff_t block = CacheBlockOf(points);
  VectorSteps<true, false>(x, points, points, block * 4, tables);
  for (std::ptrdiff_t base = 0; base < points; base += block) {
    ProductBlock(Offset(x, base), Offset(spectrum, base), Offset(product, base),
                 block, tables);
  }
  VectorSteps<false, false>(product, points, points, block * 4, tables);
}

// ---- Loading, product, way back ----------------------------------------

// digits[from .. from+W) as doubles, zero at and beyond len.
KERNEL_INLINE Vec DigitLanes(const Digit* digits, std::ptrdiff_t from,
                             std::ptrdiff_t len) {
  Vec v = {};
  if (from + kLanes <= len) {
    // Offset by 128 to be unsigned, widened with zeros into the low bits of
    // 2^52, and 2^52 + 128 subtracted again, exactly: a zero extension, an
    // or and a subtraction on every instruction set, where a sign extension
    // to doubles takes several steps, or (the baseline) one per lane.
    ByteBits offset;
    std::memcpy(&offset, digits + from, sizeof offset);
    offset ^= 0x80;
    const DoubleBits bits =
        __builtin_convertvector(offset, DoubleBits) | 0x4330000000000000u;
    std::memcpy(&v, &bits, sizeof v);
    v -= 4503599627370624.0;  // 2^52 + 128
  } else {
    for (std::ptrdiff_t l = 0; l < kLanes && from + l < len; ++l) {
      v[l] = digits[from + l];
    }
  }
  return v;
}

// The len digits weighted by the run `weights` into the M points of x.
void WeightDigits(const Digit* digits, std::int32_t len, std::ptrdiff_t points,
                  const double* weights, FftSplit x) {
  if (points < kLanes) {
    for (std::ptrdiff_t j = 0; j < points; ++j) {
      const double lo = j < len ? digits[j] : 0.0;
      const double hi = j + points < len ? digits[j + points] : 0.0;
      const Cx<double> w = Weight<double>(weights, j);
      x.re[j] = lo * w.re - hi * w.im;
      x.im[j] = lo * w.im + hi * w.re;
    }
    return;
  }
  // Three stretches: points with digits in both halves, points with digits
  // in the real half only (all of them when len <= M, as in most products),
  // and points with none.
  std::ptrdiff_t j = 0;
  for (; j < points && j + points < len; j += kLanes) {
    const Vec lo = DigitLanes(digits, j, len);
    const Vec hi = DigitLanes(digits, j + points, len);
    const Cx<Vec> w = Weight<Vec>(weights, j);
    Store(x.re + j, lo * w.re - hi * w.im);
    Store(x.im + j, lo * w.im + hi * w.re);
  }
  for (; j < points && j < len; j += kLanes) {
    const Vec lo = DigitLanes(digits, j, len);
    const Cx<Vec> w = Weight<Vec>(weights, j);
    Store(x.re + j, lo * w.re);
    Store(x.im + j, lo * w.im);
  }
  for (; j < points; j += kLanes) {
    Store(x.re + j, Vec{});
    Store(x.im + j, Vec{});
  }
}

void Forward(const Digit* digits, std::int32_t len, std::int32_t logPoints,
             const FftFixedTables& tables, FftSplit x) {
  WeightDigits(digits, len, std::ptrdiff_t{1} << logPoints,
               tables.weights[logPoints], x);
  ForwardTransform(x, std::ptrdiff_t{1} << logPoints, tables);
}

// |v| of each lane: its sign bit cleared.
KERNEL_INLINE Vec Magnitude(Vec v) {
  DoubleBits bits;
  std::memcpy(&bits, &v, sizeof bits);
  bits &= 0x7fffffffffffffffu;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Rounds W values, adds add[at..] (below addCount) and stores them at
// values + at, at most `limit` of them; widens `margin` by their distances
// from their integers.
// The rounded lanes' integers, plus add[at..] below addCount, stored at
// values + at, at most `limit` of them: the rarer case of RoundLanes, out of
// the loops' way.
__attribute__((noinline)) void StoreRoundedLanes(Vec rounded, std::ptrdiff_t at,
                                                 std::ptrdiff_t limit,
                                                 std::int32_t* values,
                                                 const std::int32_t* add,
                                                 std::ptrdiff_t addCount) {
  IntVec ints = __builtin_convertvector(rounded, IntVec);
  for (std::ptrdiff_t l = 0; l < kLanes && at + l < addCount; ++l) {
    ints[l] += add[at + l];
  }
  for (std::ptrdiff_t l = 0; l < kLanes && l < limit; ++l) {
    values[at + l] = ints[l];
  }
}

KERNEL_INLINE void RoundLanes(Vec v, std::ptrdiff_t at, std::ptrdiff_t limit,
                              std::int32_t* values, const std::int32_t* add,
                              std::ptrdiff_t addCount, Vec* margin) {
  const Vec shift = Splat(kRoundingShift);
  const Vec rounded = (v + shift) - shift;
  const Vec distance = Magnitude(v - rounded);
  *margin = distance > *margin ? distance : *margin;
  if (limit >= kLanes && at >= addCount) {
    const IntVec ints = __builtin_convertvector(rounded, IntVec);
    std::memcpy(values + at, &ints, sizeof ints);
    return;
  }
  StoreRoundedLanes(rounded, at, limit, values, add, addCount);
}

// Unweights (by the run `weights`) and scales the transformed-back M points
// of x and writes the rounded values (see FftKernels::convolve); the largest
// rounding distance. 1/M is exact for a power of two; for a mixed size its
// relative error of at most 2^-53 moves no value near its rounding limit.
double RoundValues(FftSplit x, std::ptrdiff_t points, const double* weights,
                   std::int32_t count, std::int32_t* values,
                   const std::int32_t* add, std::int32_t addCount) {
  const double scale = 1.0 / static_cast<double>(points);
  double margin = 0.0;
  if (points < kLanes) {
    for (std::ptrdiff_t k = 0; k < count; ++k) {
      const std::ptrdiff_t j = k < points ? k : k - points;
      const Cx<double> c = TimesConjugate(Cx<double>{x.re[j], x.im[j]},
                                          Weight<double>(weights, j));
      const double v = (k < points ? c.re : c.im) * scale;
      const double rounded = (v + kRoundingShift) - kRoundingShift;
      const double distance = v > rounded ? v - rounded : rounded - v;
      margin = distance > margin ? distance : margin;
      values[k] =
          static_cast<std::int32_t>(rounded) + (k < addCount ? add[k] : 0);
    }
    return margin;
  }
  Vec widest = {};
  const Vec scaleLanes = Splat(scale);
  // Positions below M are the real parts, the rest the imaginary parts:
  // point j gives positions j and M + j, in one pass over the points.
  const std::ptrdiff_t low = count < points ? count : points;
  const std::ptrdiff_t high = count - points;
  for (std::ptrdiff_t j = 0; j < low; j += kLanes) {
    const Cx<Vec> y = {Load<Vec>(x.re + j), Load<Vec>(x.im + j)};
    const Cx<Vec> c = TimesConjugate(y, Weight<Vec>(weights, j));
    RoundLanes(c.re * scaleLanes, j, low - j, values, add, addCount, &widest);
    if (j < high) {
      RoundLanes(c.im * scaleLanes, points + j, high - j, values, add, addCount,
                 &widest);
    }
  }
  for (std::ptrdiff_t l = 0; l < kLanes; ++l) {
    margin = widest[l] > margin ? widest[l] : margin;
  }
  return margin;
}

double Convolve(const Digit* digits, std::int32_t len, std::int32_t logPoints,
                const FftFixedTables& tables, FftSplit scratch,
                FftSplit spectrum, FftSplit product, bool square,
                std::int32_t count, std::int32_t* values,
                const std::int32_t* add, std::int32_t addCount) {
  const FftSplit x = square ? product : scratch;
  const std::ptrdiff_t points = std::ptrdiff_t{1} << logPoints;
  WeightDigits(digits, len, points, tables.weights[logPoints], x);
  ProductTransform(x, square ? product : spectrum, product, points, tables);
  return RoundValues(product, points, tables.weights[logPoints], count, values,
                     add, addCount);
}

// ---- Mixed sizes: radix-3 and radix-5 steps, then powers of two --------

// The small transforms of the radix step, forward with root e^(2*pi*i/R)
// (kSign = 1) or inverse with its conjugate (kSign = -1), in place on x[0..R).
// The constants are the doubles nearest cos and sin of 2*pi/3, 2*pi/5 and
// 4*pi/5.
constexpr double kSin3 = 0.8660254037844386;    // sin(2pi/3)
constexpr double kCos5a = 0.30901699437494745;  // cos(2pi/5)
constexpr double kCos5b = -0.8090169943749475;  // cos(4pi/5)
constexpr double kSin5a = 0.9510565162951535;   // sin(2pi/5)
constexpr double kSin5b = 0.5877852522924731;   // sin(4pi/5)

template <typename T, int kSign>
KERNEL_INLINE void SmallTransform3(Cx<T>* x) {
  const Cx<T> t1 = x[1] + x[2], t2 = x[1] - x[2];
  const T half = T{} + 0.5, sine = T{} + kSign * kSin3;
  const Cx<T> a = {x[0].re - half * t1.re, x[0].im - half * t1.im};
  const Cx<T> b = {sine * t2.re, sine * t2.im};
  x[0] = x[0] + t1;
  x[1] = a + TimesI(b);
  x[2] = a - TimesI(b);
}

template <typename T, int kSign>
KERNEL_INLINE void SmallTransform5(Cx<T>* x) {
  const Cx<T> t1 = x[1] + x[4], t2 = x[2] + x[3];
  const Cx<T> t3 = x[1] - x[4], t4 = x[2] - x[3];
  const T ca = T{} + kCos5a, cb = T{} + kCos5b;
  const T sa = T{} + kSign * kSin5a, sb = T{} + kSign * kSin5b;
  const Cx<T> a1 = {x[0].re + ca * t1.re + cb * t2.re,
                    x[0].im + ca * t1.im + cb * t2.im};
  const Cx<T> a2 = {x[0].re + cb * t1.re + ca * t2.re,
                    x[0].im + cb * t1.im + ca * t2.im};
  const Cx<T> b1 = {sa * t3.re + sb * t4.re, sa * t3.im + sb * t4.im};
  const Cx<T> b2 = {sb * t3.re - sa * t4.re, sb * t3.im - sa * t4.im};
  x[0] = x[0] + t1 + t2;
  x[1] = a1 + TimesI(b1);
  x[4] = a1 - TimesI(b1);
  x[2] = a2 + TimesI(b2);
  x[3] = a2 - TimesI(b2);
}

template <std::ptrdiff_t R, typename T, int kSign>
KERNEL_INLINE void SmallTransform(Cx<T>* x) {
  if constexpr (R == 3) {
    SmallTransform3<T, kSign>(x);
  } else {
    SmallTransform5<T, kSign>(x);
  }
}

// The radix-R step over all M = R*P points of x: for each j < P, the R
// points j + r*P. Forward: their small transform, point k then times
// w^(k*j), w = e^(2*pi*i/M); so part k holds the signal whose P-point
// transform gives the M-point transform at k, k+R, k+2R, ... Inverse: the
// mirror, times conj(w^(k*j)) first. Vectors run along j.
template <std::ptrdiff_t R, bool kForward>
void RadixStep(FftSplit x, std::ptrdiff_t part, const double* roots) {
  for (std::ptrdiff_t j = 0; j < part; j += kLanes) {
    Cx<Vec> v[R];
    for (std::ptrdiff_t r = 0; r < R; ++r) {
      v[r] = Pinned(Cx<Vec>{Load<Vec>(x.re + r * part + j),
                            Load<Vec>(x.im + r * part + j)});
    }
    if constexpr (kForward) {
      SmallTransform<R, Vec, 1>(v);
    }
    for (std::ptrdiff_t f = 1; f < R; ++f) {
      const double* at = roots + RadixRootAt(R, f, j);
      const Cx<Vec> w =
          Pinned(Cx<Vec>{Load<Vec>(at), Load<Vec>(at + kFftTableGroup)});
      v[f] = kForward ? v[f] * w : TimesConjugate(v[f], w);
    }
    if constexpr (!kForward) {
      SmallTransform<R, Vec, -1>(v);
    }
    for (std::ptrdiff_t r = 0; r < R; ++r) {
      Store(x.re + r * part + j, v[r].re);
      Store(x.im + r * part + j, v[r].im);
    }
  }
}

// The first radix step of a mixed size over its M points of x.
template <bool kForward>
void RadixStepOf(FftSize size, FftSplit x, const FftFixedTables& tables) {
  const std::ptrdiff_t part = FftSizePoints(MixedPartSize(size));
  const double* roots =
      tables.mixedSteps[MixedOddIndex(size.odd)][size.logPart];
  if (MixedFirstRadix(size.odd) == 3) {
    RadixStep<3, kForward>(x, part, roots);
  } else {
    RadixStep<5, kForward>(x, part, roots);
  }
}

const double* MixedWeights(FftSize size, const FftFixedTables& tables) {
  return tables.mixedWeights[MixedOddIndex(size.odd)][size.logPart];
}

// The forward transform of a size's points in x, depth first: the first
// radix step, then each part the same way, down to the power-of-two parts.
void ForwardSteps(FftSize size, FftSplit x, const FftFixedTables& tables) {
  if (size.odd == 1) {
    ForwardTransform(x, FftSizePoints(size), tables);
    return;
  }
  RadixStepOf<true>(size, x, tables);
  const FftSize part = MixedPartSize(size);
  const std::ptrdiff_t partPoints = FftSizePoints(part);
  for (std::ptrdiff_t r = 0; r * partPoints < FftSizePoints(size); ++r) {
    ForwardSteps(part, Offset(x, r * partPoints), tables);
  }
}

// As ForwardSteps on x, then the product with other's spectrum and the way
// back into product, part by part: each part's transforms, product and
// inverse steps run while the part is at hand, and the inverse radix step
// joins the parts after them.
void ProductSteps(FftSize size, FftSplit x, FftSplit other, FftSplit product,
                  const FftFixedTables& tables) {
  if (size.odd == 1) {
    ProductTransform(x, other, product, FftSizePoints(size), tables);
    return;
  }
  RadixStepOf<true>(size, x, tables);
  const FftSize part = MixedPartSize(size);
  const std::ptrdiff_t partPoints = FftSizePoints(part);
  for (std::ptrdiff_t r = 0; r * partPoints < FftSizePoints(size); ++r) {
    const std::ptrdiff_t at = r * partPoints;
    ProductSteps(part, Offset(x, at), Offset(other, at), Offset(product, at),
                 tables);
  }
  RadixStepOf<false>(size, product, tables);
}

void ForwardMixed(const Digit* digits, std::int32_t len, FftSize size,
                  const FftFixedTables& tables, FftSplit x) {
  WeightDigits(digits, len, FftSizePoints(size), MixedWeights(size, tables), x);
  ForwardSteps(size, x, tables);
}

// As Convolve, at a mixed size.
double ConvolveMixed(const Digit* digits, std::int32_t len, FftSize size,
                     const FftFixedTables& tables, FftSplit scratch,
                     FftSplit spectrum, FftSplit product, bool square,
                     std::int32_t count, std::int32_t* values,
                     const std::int32_t* add, std::int32_t addCount) {
  const FftSplit x = square ? product : scratch;
  const FftSplit other = square ? product : spectrum;
  const std::ptrdiff_t points = FftSizePoints(size);
  const double* weights = MixedWeights(size, tables);
  WeightDigits(digits, len, points, weights, x);
  ProductSteps(size, x, other, product, tables);
  return RoundValues(product, points, weights, count, values, add, addCount);
}

}  // namespace FFT_KERNELS_NAMESPACE

#undef KERNEL_INLINE

extern const FftKernels FFT_JOINED(kFftKernels, FFT_SET_NAME) = {
    .forward = FFT_KERNELS_NAMESPACE::Forward,
    .convolve = FFT_KERNELS_NAMESPACE::Convolve,
    .forwardMixed = FFT_KERNELS_NAMESPACE::ForwardMixed,
    .convolveMixed = FFT_KERNELS_NAMESPACE::ConvolveMixed,
};
