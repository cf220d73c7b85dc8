// Requesting and giving back the engine's five buffers.
#include "engine/fft_engine_buffers.h"

#include "engine/fft_engine_internal.h"

namespace {

constexpr std::size_t kSpectrumBytes = kFftMaxPoints * sizeof(FftComplex);
constexpr std::size_t kTwiddleBytes = kFftTwiddleCount * sizeof(FftComplex);
constexpr std::size_t kPlanTableBytes = kFftFixedTableDoubles * sizeof(double);
// At 16 bytes a value, 131072 points come to 2 MiB and 65536 twiddles to 1 MiB; a change to either
// count or to the value type stops the build here.
static_assert(kSpectrumBytes == std::size_t{2} * 1024 * 1024);
static_assert(kTwiddleBytes == std::size_t{1024} * 1024);

// A block with room for `bytes` from its first aligned address.
LocalBlock RequestBlock(std::size_t bytes) {
  // A block that starts 1 byte past a boundary loses 63 bytes before its first aligned address,
  // and the full size still fits after them. The contents start out indeterminate, so whatever is
  // read must be written first.
  return LocalBlock(bytes + kFftBufferAlignment - 1, /*zeroed=*/false);
}

template <typename T>
T* AlignedView(const LocalBlock& block) {
  return block.AlignedAs<T>(kFftBufferAlignment);
}

}  // namespace

bool FftEngineBuffers::Request() noexcept {
  // On a repeated call, the views from the earlier one point into blocks already given back until
  // they are set or nulled below.
  spectrumABlock_ = RequestBlock(kSpectrumBytes);
  spectrumBBlock_ = RequestBlock(kSpectrumBytes);
  twiddlesBlock_ = RequestBlock(kTwiddleBytes);
  workBlock_ = RequestBlock(kSpectrumBytes);
  planTablesBlock_ = RequestBlock(kPlanTableBytes);
  if (spectrumABlock_.Empty() || spectrumBBlock_.Empty() ||
      twiddlesBlock_.Empty() || workBlock_.Empty() ||
      planTablesBlock_.Empty()) {
    Release();
    return false;
  }
  spectrumA_ = AlignedView<FftComplex>(spectrumABlock_);
  spectrumB_ = AlignedView<FftComplex>(spectrumBBlock_);
  twiddles_ = AlignedView<FftComplex>(twiddlesBlock_);
  work_ = AlignedView<FftComplex>(workBlock_);
  planTables_ = AlignedView<double>(planTablesBlock_);
  return true;
}

void FftEngineBuffers::Release() noexcept {
  twiddlesBlock_.Release();
  spectrumABlock_.Release();
  spectrumBBlock_.Release();
  workBlock_.Release();
  planTablesBlock_.Release();
  // The views own nothing. FftKeptTransforms has its own copies of the spectra and work pointers,
  // which this leaves as they are; its Detach clears them.
  spectrumA_ = nullptr;
  spectrumB_ = nullptr;
  twiddles_ = nullptr;
  work_ = nullptr;
  planTables_ = nullptr;
}
