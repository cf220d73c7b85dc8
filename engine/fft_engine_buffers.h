// The owner of the engine's five buffers: it requests them from the
// platform's local allocator, hands out views that start on a cache line,
// and gives them back in one call.
#pragma once

#include <cstddef>

#include "engine/fft_engine.h"
#include "platform/platform.h"

// Every buffer and table starts on a boundary of this many bytes, a cache
// line, so that no vector load straddles two lines.
inline constexpr std::size_t kFftBufferAlignment = 64;

// The buffers and their sizes:
// - spectrumA, spectrumB, work: kFftMaxPoints values (2 MiB) each, the
//   convolution's scratch in their lower halves and what the spectrum
//   cache keeps in their upper halves (fft_kept_transforms.h maps them);
// - twiddles: kFftTwiddleCount values (1 MiB), entry i is (cos, sin) of i
//   times pi/65536;
// - planTables: the kernels' twiddle runs and weights for every size
//   (kFftFixedTableDoubles doubles, 4.62 MiB).
// Each block is asked for kFftBufferAlignment - 1 bytes more than its
// buffer needs. The views are null while nothing is held.
class FftEngineBuffers {
 public:
  constexpr FftEngineBuffers() noexcept = default;
  FftEngineBuffers(const FftEngineBuffers&) = delete;
  FftEngineBuffers& operator=(const FftEngineBuffers&) = delete;

  // Requests all five blocks, in the order spectrumA, spectrumB, twiddles,
  // work, planTables, before any is checked (a block held from before is
  // given back as its new one comes). True when all five came; otherwise
  // every one that came is given back (Release) and nothing is held.
  [[nodiscard]] bool Request() noexcept;
  // Gives back every block held, in the order twiddles, spectrumA,
  // spectrumB, work, planTables; the views are null afterwards. Safe when
  // nothing is held.
  void Release() noexcept;

  [[nodiscard]] FftComplex* SpectrumA() const noexcept { return spectrumA_; }
  [[nodiscard]] FftComplex* SpectrumB() const noexcept { return spectrumB_; }
  [[nodiscard]] FftComplex* Twiddles() const noexcept { return twiddles_; }
  [[nodiscard]] FftComplex* Work() const noexcept { return work_; }
  [[nodiscard]] double* PlanTables() const noexcept { return planTables_; }

 private:
  LocalBlock spectrumABlock_, spectrumBBlock_, twiddlesBlock_, workBlock_,
      planTablesBlock_;
  // Each block from its first aligned address, set when all five came.
  FftComplex* spectrumA_ = nullptr;
  FftComplex* spectrumB_ = nullptr;
  FftComplex* twiddles_ = nullptr;
  FftComplex* work_ = nullptr;
  double* planTables_ = nullptr;
};
