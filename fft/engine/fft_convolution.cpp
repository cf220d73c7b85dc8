// The three ways to the exact convolution values, and the carry walk.
#include "fft/engine/fft_convolution.h"

#include <algorithm>

#include "fft/engine/fft_engine.h"

namespace {

// Digits are decimal: each position keeps its value modulo this and carries
// the rest to the next more significant position.
constexpr std::int32_t kDigitBase = 10;

double gLastMargin = 0.0;

// log2 of the smallest power of two, at least 2, that holds `values`
// positions: the real length of a transform.
std::int32_t LogRealSize(std::int64_t values) {
  std::int32_t log = 1;
  while ((std::int64_t{1} << log) < values) ++log;
  return log;
}

// Rough cost of the transforms of a convolution of 2^logN real values, in
// the time of one radix-2 butterfly pass over one complex point: each
// transform passes log2(N/2) times, and loading, the product and rounding
// cost about four passes more.
double TransformCost(std::int32_t logN, std::int32_t transforms) {
  const double points = static_cast<double>(std::int64_t{1} << (logN - 1));
  return transforms * points * (logN - 1 + 4);
}

// One digit product of the direct way against one butterfly point pass:
// eight-wide integer multiply-adds against two complex operations.
constexpr double kDirectPairCost = 0.125;

// The region of a buffer that holds the split signal of 2^logPoints points
// starting `offset` doubles in.
FftSplit SplitAt(FftComplex* buffer, std::int64_t offset,
                 std::int32_t logPoints) {
  // The buffers are raw storage from the local allocator, used as doubles.
  double* base = reinterpret_cast<double*>(buffer) + offset;
  return {base, base + (std::int64_t{1} << logPoints)};
}

// The exact values of a whole transform of 2^logN real values, which holds
// the full product, into values[0..count) plus add[k] for k < addCount. a's
// spectrum and the product go to first; b's to second, dead once
// multiplied, so values may lie there.
double WholeTransform(const Digit* a, std::int32_t lenA, const Digit* b,
                      std::int32_t lenB, bool square, std::int32_t logN,
                      FftSplit first, FftSplit second, std::int32_t count,
                      std::int32_t* values, const std::int32_t* add,
                      std::int32_t addCount) {
  const FftKernels& kernels = ActiveKernels();
  const FftFixedTables& tables = ActiveTables();
  const std::int32_t logPoints = logN - 1;
  if (square) {
    return kernels.convolve(a, lenA, logPoints, tables, second, first,
                            /*square=*/true, count, values, add, addCount);
  }
  kernels.forward(a, lenA, logPoints, tables, first);
  return kernels.convolve(b, lenB, logPoints, tables, second, first,
                          /*square=*/false, count, values, add, addCount);
}

void Direct(const Digit* a, std::int32_t lenA, const Digit* b,
            std::int32_t lenB, std::int32_t count, std::int32_t* values) {
  if (lenA > lenB) {
    std::swap(a, b);
    std::swap(lenA, lenB);
  }
  std::fill(values, values + count, 0);
  for (std::int32_t i = 0; i < lenA && i < count; ++i) {
    const Digit digit = a[i];
    const std::int32_t end = std::min(count - i, lenB);
    std::int32_t* row = values + i;
    // Both bytes are promoted to int before they are multiplied.
    for (std::int32_t j = 0; j < end; ++j) row[j] += digit * b[j];
  }
}

}  // namespace

ConvolutionWay ChooseConvolutionWay(std::int32_t lenA, std::int32_t lenB,
                                    std::int32_t count) {
  const std::int32_t transforms = 3;  // squares save one in every way alike
  const std::int64_t full = std::int64_t{lenA} + lenB - 1;
  const double whole = TransformCost(LogRealSize(full), transforms);
  const std::int64_t shorter = std::min(lenA, lenB);
  const std::int64_t longer = std::max(lenA, lenB);
  const double direct =
      kDirectPairCost * static_cast<double>(shorter) *
      static_cast<double>(std::min<std::int64_t>(count, longer));
  const std::int32_t logCut =
      LogRealSize(std::max<std::int64_t>(count, longer));
  const std::int64_t tail = full - (std::int64_t{1} << logCut);
  double wrapped = whole + 1.0;
  if (tail > 0) {
    wrapped = TransformCost(logCut, transforms) +
              TransformCost(LogRealSize(2 * tail - 1), transforms);
  }
  if (direct <= whole && direct <= wrapped) return ConvolutionWay::kDirect;
  return wrapped < whole ? ConvolutionWay::kWrapped : ConvolutionWay::kWhole;
}

std::int32_t* FftValueScratch() {
  return reinterpret_cast<std::int32_t*>(FftSpectrumB);
}

void ConvolveDigits(ConvolutionWay way, const Digit* a, std::int32_t lenA,
                    const Digit* b, std::int32_t lenB, bool square,
                    std::int32_t count, std::int32_t* values) {
  const std::int64_t full = std::int64_t{lenA} + lenB - 1;
  const std::int32_t logCut =
      LogRealSize(std::max<std::int64_t>({count, lenA, lenB}));
  const std::int32_t tail =
      static_cast<std::int32_t>(full - (std::int64_t{1} << logCut));
  if (way == ConvolutionWay::kWrapped && tail <= 0) {
    way = ConvolutionWay::kWhole;  // nothing wraps: the cut size is whole
  }
  switch (way) {
    case ConvolutionWay::kDirect:
      Direct(a, lenA, b, lenB, count, values);
      gLastMargin = 0.0;
      return;
    case ConvolutionWay::kWhole: {
      const std::int32_t logN = LogRealSize(full);
      gLastMargin = WholeTransform(
          a, lenA, b, lenB, square, logN, SplitAt(FftSpectrumA, 0, logN - 1),
          SplitAt(FftSpectrumB, 0, logN - 1), count, values, nullptr, 0);
      return;
    }
    case ConvolutionWay::kWrapped:
      break;
  }
  // Tail digits: a from N - lenB + 1 on, b from N - lenA + 1 on, L each.
  const std::int32_t n = 1 << logCut;
  const Digit* tailA = a + (n - lenB + 1);
  const Digit* tailB = b + (n - lenA + 1);
  const std::int32_t logTail = LogRealSize(2 * std::int64_t{tail} - 1);
  const std::int64_t tailDoubles = std::int64_t{1} << logTail;
  const FftSplit tailFirst = SplitAt(FftWork, 0, logTail - 1);
  const FftSplit tailSecond = SplitAt(FftWork, tailDoubles, logTail - 1);
  auto* tailValues = reinterpret_cast<std::int32_t*>(tailSecond.re);
  const FftSplit first = SplitAt(FftSpectrumA, 0, logCut - 1);
  const FftSplit second = SplitAt(FftSpectrumB, 0, logCut - 1);

  // Both operands are read whole before anything is written to values.
  const FftKernels& kernels = ActiveKernels();
  const FftFixedTables& tables = ActiveTables();
  if (!square) kernels.forward(a, lenA, logCut - 1, tables, first);
  const double tailMargin =
      WholeTransform(tailA, tail, tailB, tail, square, logTail, tailFirst,
                     tailSecond, 2 * tail - 1, tailValues, nullptr, 0);
  // c[k] = (c[k] - c[k+N]) + c[k+N], c[k+N] = tail product at k + L - 1.
  const double margin = kernels.convolve(
      square ? a : b, square ? lenA : lenB, logCut - 1, tables, second, first,
      square, count, values, tailValues + (tail - 1), std::min(count, tail));
  gLastMargin = std::max(margin, tailMargin);
}

namespace {

// Stretches walked side by side, and positions below a stretch that its
// carry guess walks first. A carry shrinks tenfold per position, so a guess
// from this many positions is nearly always right; when it is not, the
// stretch is walked again.
constexpr std::int32_t kChains = 8;
constexpr std::int32_t kGuessPositions = 16;
constexpr std::int32_t kMinChainPositions = 64;

// One position of the walk: the digit at `at`, the carry onward.
inline std::int32_t WalkStep(std::int32_t value, std::int32_t carry,
                             Digit* digit) {
  const std::int32_t v = value + carry;
  // Truncating toward zero keeps negative values' digits negative.
  const std::int32_t next = v / kDigitBase;
  *digit = static_cast<Digit>(v - kDigitBase * next);
  return next;
}

// Walks positions [low, high) from high-1 down, from carry; the carry out.
std::int32_t WalkStretch(const std::int32_t* values, std::int32_t low,
                         std::int32_t high, std::int32_t carry, Digit* out) {
  for (std::int32_t i = high - 1; i >= low; --i) {
    carry = WalkStep(values[i], carry, out + i);
  }
  return carry;
}

// The carry out of positions [low, high) walked from carry 0, digits unkept.
std::int32_t CarryOf(const std::int32_t* values, std::int32_t low,
                     std::int32_t high) {
  std::int32_t carry = 0;
  for (std::int32_t i = high - 1; i >= low; --i) {
    carry = (values[i] + carry) / kDigitBase;
  }
  return carry;
}

}  // namespace

void CarryWalk(const std::int32_t* values, std::int32_t count, Digit* out) {
  if (count < kChains * kMinChainPositions) {
    WalkStretch(values, 0, count, 0, out);
    return;
  }
  // Chain c covers [high[c] - length, high[c]); chain 0 holds the least
  // significant positions and starts from the true carry 0; the last chain
  // also takes the positions below its stretch down to 0.
  const std::int32_t length = count / kChains;
  std::int32_t high[kChains];
  std::int32_t guess[kChains];
  std::int32_t carry[kChains];
  for (std::int32_t c = 0; c < kChains; ++c) {
    high[c] = count - c * length;
    guess[c] = c == 0 ? 0
                      : CarryOf(values, high[c],
                                std::min(count, high[c] + kGuessPositions));
    carry[c] = guess[c];
  }
  for (std::int32_t step = 1; step <= length; ++step) {
    for (std::int32_t c = 0; c < kChains; ++c) {
      const std::int32_t i = high[c] - step;
      carry[c] = WalkStep(values[i], carry[c], out + i);
    }
  }
  constexpr std::int32_t kLast = kChains - 1;
  carry[kLast] =
      WalkStretch(values, 0, high[kLast] - length, carry[kLast], out);
  // The carry out of chain c-1 is the true carry into chain c once c-1 is
  // right; a chain whose guess differs from it is walked again.
  for (std::int32_t c = 1; c < kChains; ++c) {
    if (carry[c - 1] == guess[c]) continue;
    const std::int32_t low = c == kLast ? 0 : high[c] - length;
    carry[c] = WalkStretch(values, low, high[c], carry[c - 1], out);
  }
}

double LastRoundingMargin() { return gLastMargin; }
