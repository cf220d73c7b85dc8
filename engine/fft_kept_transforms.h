// What the engine keeps between products in the upper halves of its
// buffers: two whole spectra, the tail product's spectrum and the last
// square. Each is found only for exactly the digits, size and kernel set it
// was made from, which are compared in full before it is used.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/fft_engine.h"
#include "engine/fft_engine_buffers.h"
#include "engine/kernels/fft_kernels.h"

// A product's two operands, first and second.
struct FftOperands {
  const FftDigit* a;
  std::int32_t lenA;
  const FftDigit* b;
  std::int32_t lenB;
};

// Which kept spectra a product looks among: those of whole products (and of
// the wrapped way's cut transform), or the wrapped way's tail product's.
enum class FftKeptShelf : std::int8_t { kWhole, kTail };

// A kept spectrum found for a product: where it lies, and the operands with
// the one it was made from first.
struct FftKeptSpectrumHit {
  FftSplit spectrum;
  FftOperands operands;
};

// A kept square found: its result's digits and its rounding margin.
struct FftKeptSquareHit {
  const FftDigit* result;
  double margin;
};

// Transforms of up to this many points are kept: a spectrum of the largest
// size would fill a buffer's upper half, leaving no room for its digits.
inline constexpr std::int32_t kFftKeptMaxLogPoints = kFftMaxLogPoints - 1;
inline constexpr std::int64_t kFftKeptMaxPoints = std::int64_t{1}
                                                  << kFftKeptMaxLogPoints;

class FftKeptTransforms {
 public:
  constexpr FftKeptTransforms() noexcept = default;

  // Keeps from now on in these buffers (each kFftMaxPoints values, aligned
  // to a cache line), with nothing kept yet.
  void Attach(FftComplex* spectrumA, FftComplex* spectrumB,
              FftComplex* work) noexcept;
  // Forgets everything and lets go of the buffers.
  void Detach() noexcept;

  // The kept spectrum on the shelf of a's digits at `points` points made by
  // `kernels`, or else of b's (then a and b trade places, which changes no
  // exact value); it becomes the one used last. Nothing when neither is
  // kept.
  [[nodiscard]] std::optional<FftKeptSpectrumHit> Find(
      FftKeptShelf shelf, const FftKernels* kernels, FftOperands operands,
      std::int64_t points) noexcept;
  // Where the spectrum of digits[0..len) at `points` points, about to be
  // made by `kernels`, is to go on the shelf: it is recorded as kept from
  // now on, in place of the one used longer ago, and becomes the one used
  // last. Nothing (and nothing changes) when no place on the shelf holds
  // that many points.
  [[nodiscard]] std::optional<FftSplit> Keep(FftKeptShelf shelf,
                                             const FftKernels* kernels,
                                             const FftDigit* digits,
                                             std::int32_t len,
                                             std::int64_t points) noexcept;
  // Nothing on the shelf is kept any more: a transform is about to write
  // over its places.
  void Forget(FftKeptShelf shelf) noexcept;

  // The kept square when it is the square of digits[0..len) cut at count
  // by `kernels`; its result has count digits.
  [[nodiscard]] std::optional<FftKeptSquareHit> FindSquare(
      const FftKernels* kernels, const FftDigit* digits, std::int32_t len,
      std::int32_t count) const noexcept;
  // Keeps a square's operand (len >= 1 digits, at most half the largest
  // transform's), before its result is written, which may be over the
  // operand; until KeepSquareResult no square is kept.
  void KeepSquareOperand(const FftDigit* digits, std::int32_t len) noexcept;
  // Keeps the result of the square whose operand was kept last: count
  // digits (below the largest transform's), made by `kernels`.
  void KeepSquareResult(const FftKernels* kernels, std::int32_t len,
                        std::int32_t count, const FftDigit* result,
                        double margin) noexcept;

  // Where the places below start, in doubles into their buffers: the upper
  // halves; in spectrumB the kept square first, its result kSquareResultAt
  // bytes after its operand, kSquareBytes in all, and the second whole
  // spectrum from the first cache line past it.
  static constexpr std::int64_t kUpperHalfAt = kFftMaxPoints;
  static constexpr std::int64_t kSquareResultAt = kFftMaxPoints / 2;
  static constexpr std::int64_t kSquareBytes = kSquareResultAt + kFftMaxPoints;
  static constexpr std::int64_t kBesideSquareAt =
      kUpperHalfAt + (kSquareBytes + std::int64_t{kFftBufferAlignment} - 1) /
                         std::int64_t{kFftBufferAlignment} *
                         std::int64_t{kFftBufferAlignment} /
                         std::int64_t{sizeof(double)};

 private:
  // A place that keeps one spectrum of up to maxPoints points, `at` doubles
  // into its buffer, with the digits it was made from right after the
  // largest one; and what it holds.
  struct Region {
    FftComplex* buffer;
    std::int64_t at;
    std::int64_t maxPoints;
    std::int32_t points;        // complex points; 0: nothing kept
    std::int32_t len;           // digits it was made from
    const FftKernels* kernels;  // the set whose order it has
  };
  // The places of one shelf and the one of them used last.
  struct Shelf {
    std::span<Region> regions;
    std::int32_t* newest;
  };

  Shelf ShelfOf(FftKeptShelf shelf) noexcept;
  static bool Holds(const Region& region, const FftKernels* kernels,
                    const FftDigit* digits, std::int32_t len,
                    std::int64_t points) noexcept;

  // The memory map, in doubles into buffers of 2 * kFftMaxPoints each. The
  // lower halves are the convolution's scratch, and only the largest tail
  // product reaches past them: it takes all of work, the tail spectrum's
  // place included, and forgets that shelf first. Each place below ends
  // within its buffer (asserted in fft_kept_transforms.cpp).
  // - Whole spectra, for a divisor that its steps multiply again and again
  //   beside a square root's numerator that its divisions multiply once
  //   each: spectrumA's upper half up to 2^15 points, and spectrumB's
  //   after the kept square up to 2^14.
  Region whole_[2] = {
      {nullptr, kUpperHalfAt, kFftKeptMaxPoints, 0, 0, nullptr},
      {nullptr, kBesideSquareAt, kFftKeptMaxPoints / 2, 0, 0, nullptr}};
  std::int32_t wholeNewest_ = 0;
  // - The wrapped way's tail product's spectrum: work's upper half, up to
  //   2^15 points.
  Region tail_[1] = {{nullptr, kUpperHalfAt, kFftKeptMaxPoints, 0, 0, nullptr}};
  std::int32_t tailNewest_ = 0;
  // - The last square: at the start of spectrumB's upper half, its
  //   operand's digits, then from kSquareResultAt bytes on its result's. A run
  //   squares a number that has stopped changing several times in a row (about
  //   one square in thirty): that square is copied instead of computed.
  FftDigit* square_ = nullptr;
  std::int32_t squareLen_ = 0;    // the operand's digits; 0: nothing kept
  std::int32_t squareCount_ = 0;  // the result's digits
  const FftKernels* squareKernels_ = nullptr;
  double squareMargin_ = 0.0;
};
