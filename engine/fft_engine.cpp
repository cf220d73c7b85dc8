// The engine's state, the choice of kernels, and its three entry points:
// building the tables, the product and the square.
#include "engine/fft_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "diagnostics/diag_log.h"
#include "engine/fft_convolution.h"
#include "engine/fft_convolution_planner.h"
#include "engine/fft_engine_internal.h"
#include "engine/fft_engine_state.h"
#include "engine/fft_kept_transforms.h"

namespace {

// Angle between neighbouring twiddles: pi/65536. Dividing the double nearest
// pi by a power of two is exact, so this is the double nearest pi/65536.
constexpr double kTwiddleStep = std::numbers::pi / kFftTwiddleCount;
static_assert(kTwiddleStep == 4.7936899621426287e-05);

// The engine's one state record, process-wide like the engine itself.
constinit FftEngineState gEngine;

// Every entry straight from sine and cosine of its own angle, so no error
// accumulates along the table.
void FillTwiddles(FftComplex* twiddles) {
  for (std::int32_t i = 0; i < kFftTwiddleCount; ++i) {
    const double theta = i * kTwiddleStep;
    twiddles[i] = {std::cos(theta), std::sin(theta)};
  }
}

// The smallest power of two, at least 2, that holds `values` positions.
std::int64_t TransformSize(std::int64_t values) {
  std::int64_t n = 2;
  while (n < values) n *= 2;
  return n;
}

// Refuses a transform above the largest accepted size (every size before the
// tables exist) with the error record; true when the call may go on.
bool TransformFits(std::int64_t n) {
  if (n <= gEngine.maxSize) return true;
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

// The set's entry in the table, or null when this build lacks it.
const FftKernelSetEntry* EntryOf(FftKernelSet set) {
  for (const FftKernelSetEntry& entry : FftKernelSetTable()) {
    if (entry.set == set) return &entry;
  }
  return nullptr;
}

// Convolves, or writes zeros when an operand is empty, then walks the
// carries into out with the walk of the kernel set in use. A square keeps
// its operand and result, and a square of the kept operand copies that
// result instead.
void Product(const FftDigit* a, std::int32_t lenA, const FftDigit* b,
             std::int32_t lenB, bool square, std::int32_t count,
             FftDigit* out) {
  const bool keep = square && lenA > 0;
  if (keep) {
    if (const std::optional<FftKeptSquareHit> hit =
            gEngine.kept.FindSquare(gEngine.kernels, a, lenA, count)) {
      std::copy(hit->result, hit->result + count, out);
      gEngine.lastMargin = hit->margin;
      return;
    }
  }
  std::int32_t* values = FftValueScratch(gEngine);
  if (lenA == 0 || lenB == 0) {
    std::fill(values, values + count, 0);
  } else {
    gEngine.lastMargin =
        ConvolveDigits(gEngine, PlanConvolution(lenA, lenB, count), a, lenA, b,
                       lenB, square, count, values);
  }
  // The operand before the walk, which may write over it.
  if (keep) gEngine.kept.KeepSquareOperand(a, lenA);
  gEngine.carryWalk(values, count, out);
  if (keep) {
    gEngine.kept.KeepSquareResult(gEngine.kernels, lenA, count, out,
                                  gEngine.lastMargin);
  }
}

}  // namespace

FftEngineState& FftProcessEngine() noexcept { return gEngine; }

std::span<const FftComplex> FftTwiddleTable() noexcept {
  FftComplex* twiddles = gEngine.buffers.Twiddles();
  if (twiddles == nullptr) return {};
  return {twiddles, static_cast<std::size_t>(kFftTwiddleCount)};
}

std::int32_t FftMaxSize() noexcept { return gEngine.maxSize; }

double FftLastRoundingMargin() noexcept { return gEngine.lastMargin; }

bool FftKernelSetSupported(FftKernelSet set) noexcept {
  const FftKernelSetEntry* entry = EntryOf(set);
  return entry != nullptr && entry->processorRuns();
}

FftKernelSet FftUseKernelSet(FftKernelSet set) noexcept {
  if (FftKernelSetSupported(set)) {
    gEngine.kernels = EntryOf(set)->kernels;
    gEngine.carryWalk = EntryOf(set)->carryWalk;
    gEngine.kernelSet = set;
  }
  return gEngine.kernelSet;
}

FftKernelSet FftKernelSetInUse() noexcept { return gEngine.kernelSet; }

bool InitFftTables() {
  FftEngineBuffers& buffers = gEngine.buffers;
  if (!buffers.Request()) {
    ReleaseFftTables();
    return false;
  }
  gEngine.kept.Attach(buffers.SpectrumA(), buffers.SpectrumB(), buffers.Work());
  FillTwiddles(buffers.Twiddles());
  BuildFftFixedTables(buffers.PlanTables(), &gEngine.tables);
  gEngine.plans.Start(buffers.PlanTables(), buffers.Twiddles());
  // The widest set the processor has; the portable one it always has.
  for (const FftKernelSetEntry& entry : FftKernelSetTable()) {
    if (entry.runsTheProgram && FftUseKernelSet(entry.set) == entry.set) break;
  }
  gEngine.maxSize = kFftMaxPoints;
  return true;
}

void ReleaseFftTables() {
  gEngine.buffers.Release();
  gEngine.tables = {};
  gEngine.kept.Detach();
  gEngine.plans.Reset();
  gEngine.maxSize = 0;  // every later call is refused, buffers or not
}

bool MulUseFFT(const FftDigit* digitsA, std::int32_t lenA,
               const FftDigit* digitsB, std::int32_t lenB, FftDigit* out,
               std::int32_t maxOut) {
  const std::int32_t loadA = LoadedLength(lenA);
  const std::int32_t loadB = LoadedLength(lenB);
  const std::int64_t n = TransformSize(std::int64_t{loadA} + loadB);
  if (!TransformFits(n)) return false;
  const std::int32_t count = OutputCount(lenA, lenB, maxOut);
  if (count <= 0) return true;
  Product(digitsA, loadA, digitsB, loadB, /*square=*/false, count, out);
  return true;
}

bool SquareUseFFT(const FftDigit* digits, std::int32_t len, FftDigit* out,
                  std::int32_t maxOut) {
  const std::int32_t load = LoadedLength(len);
  const std::int64_t n = TransformSize(2 * std::int64_t{load});
  if (!TransformFits(n)) return false;
  const std::int32_t count = OutputCount(len, len, maxOut);
  if (count <= 0) return true;
  Product(digits, load, digits, load, /*square=*/true, count, out);
  return true;
}
