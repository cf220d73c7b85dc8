// The engine's process-wide buffers and its three entry points: building the
// tables, the product and the square.
#include "fft/engine/fft_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fft/engine/fft_convolution.h"
#include "fft/engine/fft_transform.h"
#include "frame/log/diag_log.h"
#include "platform/platform.h"

FftComplex* FftSpectrumA = nullptr;
FftComplex* FftSpectrumB = nullptr;
FftComplex* FftTwiddles = nullptr;
FftComplex* FftWork = nullptr;
std::int32_t FftMaxSize = 0;

namespace {

constexpr std::int32_t kProductDone = 0;
constexpr std::int32_t kProductTooBig = 1;

constexpr std::size_t kSpectrumBytes = kFftMaxPoints * sizeof(FftComplex);
constexpr std::size_t kTwiddleBytes = kFftTwiddleCount * sizeof(FftComplex);
static_assert(kSpectrumBytes == 2 * 1024 * 1024);
static_assert(kTwiddleBytes == 1024 * 1024);

// Angle between neighbouring twiddles: pi/65536. Dividing the double nearest
// pi by a power of two is exact, so this is the double nearest pi/65536.
constexpr double kTwiddleStep = std::numbers::pi / kFftTwiddleCount;
static_assert(kTwiddleStep == 4.7936899621426287e-05);

constexpr char16_t kTooBigMessage[] = u"Error:FFT Size is too big in MulUseFFT";

FftComplex* RequestBuffer(std::size_t bytes) {
  return static_cast<FftComplex*>(PlatLocalAlloc(bytes, /*zeroed=*/false));
}

void ReleaseBuffer(FftComplex** buffer) {
  if (*buffer != nullptr) PlatLocalFree(*buffer);
  *buffer = nullptr;
}

// Every entry straight from sine and cosine of its own angle, so no error
// accumulates along the table.
void FillTwiddles() {
  for (std::int32_t i = 0; i < kFftTwiddleCount; ++i) {
    const double theta = i * kTwiddleStep;
    FftTwiddles[i] = {std::cos(theta), std::sin(theta)};
  }
}

// The smallest power of two, at least 2, that holds `values` positions.
std::int64_t TransformSize(std::int64_t values) {
  std::int64_t n = 2;
  while (n < values) n *= 2;
  return n;
}

// Refuses a transform above FftMaxSize (every size before the tables exist)
// with the error record; true when the call may go on.
bool TransformFits(std::int64_t n) {
  if (n <= FftMaxSize) return true;
  WriteLogRecord(kTooBigMessage, 0, kErrorRecord);
  return false;
}

// Positions the product produces: its full length lenA + lenB - 1, cut at
// maxOut.
std::int32_t OutputCount(std::int64_t lenA, std::int64_t lenB,
                         std::int32_t maxOut) {
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(lenA + lenB - 1, maxOut));
}

// The plan of a transform of n real values: n/2 packed complex points, its
// twiddles in FftWork. The operands' spectra go to FftSpectrumA and
// FftSpectrumB, and the product replaces the first.
FftPlan PlanFor(std::int64_t n) {
  return PrepareFftPlan(static_cast<std::int32_t>(n / 2),
                        reinterpret_cast<double*>(FftWork));
}

// A negative length holds no digits.
std::int32_t LoadedLength(std::int32_t len) { return std::max(len, 0); }

}  // namespace

std::int32_t InitFftTables() {
  // All four are requested before any is checked.
  FftSpectrumA = RequestBuffer(kSpectrumBytes);
  FftSpectrumB = RequestBuffer(kSpectrumBytes);
  FftTwiddles = RequestBuffer(kTwiddleBytes);
  FftWork = RequestBuffer(kSpectrumBytes);
  if (FftSpectrumA == nullptr || FftSpectrumB == nullptr ||
      FftTwiddles == nullptr || FftWork == nullptr) {
    ReleaseFftTables();
    return kFftTablesMissing;
  }
  FillTwiddles();
  FftMaxSize = kFftMaxPoints;
  return kFftTablesBuilt;
}

void ReleaseFftTables() {
  ReleaseBuffer(&FftTwiddles);
  ReleaseBuffer(&FftSpectrumA);
  ReleaseBuffer(&FftSpectrumB);
  ReleaseBuffer(&FftWork);
  FftMaxSize = 0;  // every later call is refused, buffers or not
}

std::int32_t MulUseFFT(const Digit* digitsA, std::int32_t lenA,
                       const Digit* digitsB, std::int32_t lenB, Digit* out,
                       std::int32_t maxOut) {
  const std::int32_t loadA = LoadedLength(lenA);
  const std::int32_t loadB = LoadedLength(lenB);
  const std::int64_t n = TransformSize(std::int64_t{loadA} + loadB);
  if (!TransformFits(n)) return kProductTooBig;
  const std::int32_t count = OutputCount(lenA, lenB, maxOut);
  if (count <= 0) return kProductDone;

  const FftPlan plan = PlanFor(n);
  const SplitSignal a = SpectrumSignal(FftSpectrumA, plan.points);
  const SplitSignal b = SpectrumSignal(FftSpectrumB, plan.points);
  LoadFftInput(digitsA, loadA, plan, a);
  LoadFftInput(digitsB, loadB, plan, b);
  PointwiseMultiply(a, b, plan);
  FftToDigits(a, plan, out, count);
  return kProductDone;
}

std::int32_t SquareUseFFT(const Digit* digits, std::int32_t len, Digit* out,
                          std::int32_t maxOut) {
  const std::int32_t load = LoadedLength(len);
  const std::int64_t n = TransformSize(2 * std::int64_t{load});
  if (!TransformFits(n)) return kProductTooBig;
  const std::int32_t count = OutputCount(len, len, maxOut);
  if (count <= 0) return kProductDone;

  const FftPlan plan = PlanFor(n);
  const SplitSignal a = SpectrumSignal(FftSpectrumA, plan.points);
  LoadFftInput(digits, load, plan, a);
  PointwiseMultiply(a, a, plan);
  FftToDigits(a, plan, out, count);
  return kProductDone;
}
