// The engine's process-wide buffers, the choice of kernels, and its three
// entry points: building the tables, the product and the square.
#include "engine/fft_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "diagnostics/diag_log.h"
#include "engine/fft_convolution.h"
#include "engine/fft_tables.h"
#include "platform/platform.h"

FftComplex* FftSpectrumA = nullptr;
FftComplex* FftSpectrumB = nullptr;
FftComplex* FftTwiddles = nullptr;
FftComplex* FftWork = nullptr;
double* FftPlanTables = nullptr;
std::int32_t FftMaxSize = 0;

namespace {

constexpr std::int32_t kProductDone = 0;
constexpr std::int32_t kProductTooBig = 1;

constexpr std::size_t kSpectrumBytes = kFftMaxPoints * sizeof(FftComplex);
constexpr std::size_t kTwiddleBytes = kFftTwiddleCount * sizeof(FftComplex);
constexpr std::size_t kPlanTableBytes = kFftFixedTableDoubles * sizeof(double);
static_assert(kSpectrumBytes == std::size_t{2} * 1024 * 1024);
static_assert(kTwiddleBytes == std::size_t{1024} * 1024);

// Angle between neighbouring twiddles: pi/65536. Dividing the double nearest
// pi by a power of two is exact, so this is the double nearest pi/65536.
constexpr double kTwiddleStep = std::numbers::pi / kFftTwiddleCount;
static_assert(kTwiddleStep == 4.7936899621426287e-05);

FftFixedTables gTables = {};
const FftKernels* gKernels = &kFftKernelsPortable;
FftKernelSet gKernelSet = FftKernelSet::kPortable;

template <typename T>
T* RequestBuffer(std::size_t bytes) {
  return static_cast<T*>(PlatLocalAlloc(bytes, /*zeroed=*/false));
}

template <typename T>
void ReleaseBuffer(T** buffer) {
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
  WriteLogRecord(kTransformTooBig);
  return false;
}

// Positions the product produces: its full length lenA + lenB - 1, cut at
// maxOut.
std::int32_t OutputCount(std::int64_t lenA, std::int64_t lenB,
                         std::int32_t maxOut) {
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(lenA + lenB - 1, maxOut));
}

// A negative length holds no digits.
std::int32_t LoadedLength(std::int32_t len) { return std::max(len, 0); }

const FftKernels* KernelsOf(FftKernelSet set) {
  switch (set) {
    case FftKernelSet::kPortable:
      return &kFftKernelsPortable;
#if DF_FFT_X86_KERNELS
    case FftKernelSet::kAvx2Fma:
      return &kFftKernelsAvx2;
    case FftKernelSet::kAvx512:
      return &kFftKernelsAvx512;
#endif
    default:
      return nullptr;
  }
}

// Convolves, or writes zeros when an operand is empty, then walks the
// carries into out.
void Product(const Digit* a, std::int32_t lenA, const Digit* b,
             std::int32_t lenB, bool square, std::int32_t count, Digit* out) {
  std::int32_t* values = FftValueScratch();
  if (lenA == 0 || lenB == 0) {
    std::fill(values, values + count, 0);
  } else {
    ConvolveDigits(ChooseConvolutionWay(lenA, lenB, count), a, lenA, b, lenB,
                   square, count, values);
  }
  CarryWalk(values, count, out);
}

}  // namespace

const FftKernels& ActiveKernels() { return *gKernels; }
const FftFixedTables& ActiveTables() { return gTables; }

bool FftKernelSetSupported(FftKernelSet set) {
  switch (set) {
    case FftKernelSet::kPortable:
      return true;
#if DF_FFT_X86_KERNELS
    case FftKernelSet::kAvx2Fma:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case FftKernelSet::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma");
#endif
    default:
      return false;
  }
}

FftKernelSet FftUseKernelSet(FftKernelSet set) {
  if (FftKernelSetSupported(set)) {
    gKernels = KernelsOf(set);
    gKernelSet = set;
  }
  return gKernelSet;
}

FftKernelSet FftKernelSetInUse() { return gKernelSet; }

std::int32_t InitFftTables() {
  // All five are requested before any is checked.
  FftSpectrumA = RequestBuffer<FftComplex>(kSpectrumBytes);
  FftSpectrumB = RequestBuffer<FftComplex>(kSpectrumBytes);
  FftTwiddles = RequestBuffer<FftComplex>(kTwiddleBytes);
  FftWork = RequestBuffer<FftComplex>(kSpectrumBytes);
  FftPlanTables = RequestBuffer<double>(kPlanTableBytes);
  if (FftSpectrumA == nullptr || FftSpectrumB == nullptr ||
      FftTwiddles == nullptr || FftWork == nullptr ||
      FftPlanTables == nullptr) {
    ReleaseFftTables();
    return kFftTablesMissing;
  }
  FillTwiddles();
  BuildFftFixedTables(FftPlanTables, FftTwiddles, &gTables);
  for (FftKernelSet set : {FftKernelSet::kAvx512, FftKernelSet::kAvx2Fma,
                           FftKernelSet::kPortable}) {
    if (FftKernelSetSupported(set)) {
      FftUseKernelSet(set);
      break;
    }
  }
  FftMaxSize = kFftMaxPoints;
  return kFftTablesBuilt;
}

void ReleaseFftTables() {
  ReleaseBuffer(&FftTwiddles);
  ReleaseBuffer(&FftSpectrumA);
  ReleaseBuffer(&FftSpectrumB);
  ReleaseBuffer(&FftWork);
  ReleaseBuffer(&FftPlanTables);
  gTables = {};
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
  Product(digitsA, loadA, digitsB, loadB, /*square=*/false, count, out);
  return kProductDone;
}

std::int32_t SquareUseFFT(const Digit* digits, std::int32_t len, Digit* out,
                          std::int32_t maxOut) {
  const std::int32_t load = LoadedLength(len);
  const std::int64_t n = TransformSize(2 * std::int64_t{load});
  if (!TransformFits(n)) return kProductTooBig;
  const std::int32_t count = OutputCount(len, len, maxOut);
  if (count <= 0) return kProductDone;
  Product(digits, load, digits, load, /*square=*/true, count, out);
  return kProductDone;
}
