// What the engine keeps between products, on its own: a kept spectrum is
// found only for exactly its digits, size and kernel set, either operand; a
// new one replaces the one used longer ago; the places of the spectra and
// the kept square lie apart, each whole at its largest size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "engine/fft_kept_transforms.h"
#include "engine/fft_split_layout.h"

namespace {

using Digits = std::vector<FftDigit>;

Digits RandomDigits(std::mt19937* rng, std::int32_t len) {
  std::uniform_int_distribution<int> digit(-10, 10);
  Digits d(static_cast<std::size_t>(len));
  for (FftDigit& x : d) x = static_cast<FftDigit>(digit(*rng));
  return d;
}

// Two stand-ins for kernel sets: the cache only tells them apart.
const FftKernels kSetOne = {};
const FftKernels kSetTwo = {};

constexpr FftKeptShelf kWhole = FftKeptShelf::kWhole;
constexpr FftKeptShelf kTail = FftKeptShelf::kTail;

class KeptTransformsTest : public testing::Test {
 protected:
  KeptTransformsTest()
      : spectrumA_(kFftMaxPoints),
        spectrumB_(kFftMaxPoints),
        work_(kFftMaxPoints) {
    cache_.Attach(spectrumA_.data(), spectrumB_.data(), work_.data());
  }

  // Keeps the digits at `points` on the shelf and writes the whole
  // spectrum's place as a transform would; its real run's start.
  double* KeepAndFill(FftKeptShelf shelf, const Digits& d, std::int64_t points,
                      const FftKernels* set = &kSetOne) {
    const std::optional<FftSplit> split = cache_.Keep(
        shelf, set, d.data(), static_cast<std::int32_t>(d.size()), points);
    if (!split) return nullptr;
    std::fill(split->re, split->re + points, 1.5);
    std::fill(split->im, split->im + points, -2.5);
    return split->re;
  }
  // Where the kept spectrum of a's or b's digits lies, null when none is.
  double* Found(FftKeptShelf shelf, const Digits& a, const Digits& b,
                std::int64_t points, const FftKernels* set = &kSetOne) {
    const FftOperands operands = {a.data(), static_cast<std::int32_t>(a.size()),
                                  b.data(),
                                  static_cast<std::int32_t>(b.size())};
    const std::optional<FftKeptSpectrumHit> hit =
        cache_.Find(shelf, set, operands, points);
    return hit ? hit->spectrum.re : nullptr;
  }
  double* Found(const Digits& a, std::int64_t points) {
    return Found(kWhole, a, Digits{}, points);
  }

  std::vector<FftComplex> spectrumA_, spectrumB_, work_;
  FftKeptTransforms cache_;
};

// A hit for the same digits at the same size and set, in either operand
// (the operands then come back traded); a miss for one digit off, one digit
// shorter, another size, another kernel set or the other shelf.
TEST_F(KeptTransformsTest, FindsOnlyExactlyWhatWasKept) {
  std::mt19937 rng(5);
  const Digits d = RandomDigits(&rng, 3000), x = RandomDigits(&rng, 2997);
  double* kept = KeepAndFill(kWhole, d, 4096);
  ASSERT_NE(kept, nullptr);

  EXPECT_EQ(Found(kWhole, d, x, 4096), kept);
  const std::optional<FftKeptSpectrumHit> traded =
      cache_.Find(kWhole, &kSetOne, {x.data(), 2997, d.data(), 3000}, 4096);
  ASSERT_TRUE(traded.has_value());
  EXPECT_EQ(traded->operands.a, d.data());
  EXPECT_EQ(traded->operands.lenA, 3000);
  EXPECT_EQ(traded->operands.b, x.data());
  EXPECT_EQ(traded->operands.lenB, 2997);

  Digits oneDigitOff = d;
  oneDigitOff[2999] = static_cast<FftDigit>(oneDigitOff[2999] == 9 ? 8 : 9);
  const Digits shorter(d.begin(), d.end() - 1);
  EXPECT_EQ(Found(oneDigitOff, 4096), nullptr);
  EXPECT_EQ(Found(shorter, 4096), nullptr);
  EXPECT_EQ(Found(d, 2048), nullptr);
  EXPECT_EQ(Found(kWhole, d, x, 4096, &kSetTwo), nullptr);
  EXPECT_EQ(Found(kTail, d, x, 4096), nullptr);
  EXPECT_EQ(Found(d, 4096), kept) << "a miss changed what was kept";
}

// Two whole spectra are kept, one in each of spectrumA and spectrumB: a
// new one replaces the one used longer ago, finding one counts as using it,
// and a size only spectrumA's place holds goes there even when that one was
// used last. A size no place holds changes nothing, forgetting one shelf
// leaves the other, and nothing outlives a change of buffers.
TEST_F(KeptTransformsTest, ReplacesTheOneUsedLongerAgo) {
  std::mt19937 rng(6);
  const Digits d = RandomDigits(&rng, 3000), e = RandomDigits(&rng, 3000),
               f = RandomDigits(&rng, 3000), g = RandomDigits(&rng, 3000);
  auto in = [](const double* re, const std::vector<FftComplex>& buffer) {
    const auto* base = reinterpret_cast<const double*>(buffer.data());
    return re >= base && re < base + 2 * buffer.size();
  };
  double* inB = KeepAndFill(kWhole, d, 4096);
  double* inA = KeepAndFill(kWhole, e, 4096);
  ASSERT_TRUE(in(inA, spectrumA_));
  ASSERT_TRUE(in(inB, spectrumB_));

  EXPECT_EQ(Found(d, 4096), inB);
  EXPECT_EQ(KeepAndFill(kWhole, f, 4096), inA) << "e was used longer ago";
  EXPECT_EQ(Found(e, 4096), nullptr);
  EXPECT_EQ(Found(d, 4096), inB);
  EXPECT_EQ(Found(f, 4096), inA);
  EXPECT_EQ(KeepAndFill(kWhole, g, 4096), inB) << "d was used longer ago";
  EXPECT_EQ(Found(d, 4096), nullptr);
  EXPECT_EQ(Found(f, 4096), inA);

  // f, in spectrumA, was used last; a size only its place holds replaces it.
  const Digits big = RandomDigits(&rng, 30000);
  EXPECT_EQ(KeepAndFill(kWhole, big, kFftKeptMaxPoints), inA);
  EXPECT_EQ(Found(f, 4096), nullptr);
  EXPECT_EQ(Found(g, 4096), inB);
  EXPECT_EQ(KeepAndFill(kWhole, d, 2 * kFftKeptMaxPoints), nullptr);
  EXPECT_EQ(Found(big, kFftKeptMaxPoints), inA);
  EXPECT_EQ(Found(g, 4096), inB);

  ASSERT_TRUE(in(KeepAndFill(kTail, e, 4096), work_));
  cache_.Forget(kTail);
  EXPECT_EQ(Found(kTail, e, Digits{}, 4096), nullptr);
  EXPECT_EQ(Found(g, 4096), inB);
  cache_.Detach();
  cache_.Attach(spectrumA_.data(), spectrumB_.data(), work_.data());
  EXPECT_EQ(Found(g, 4096), nullptr) << "kept across new buffers";
}

// The last square is found for its digits, count and kernel set only, and
// not while its result is being written.
TEST_F(KeptTransformsTest, FindsTheKeptSquareForTheSameSquareOnly) {
  std::mt19937 rng(7);
  const Digits s = RandomDigits(&rng, 3000), result = RandomDigits(&rng, 5999);
  cache_.KeepSquareOperand(s.data(), 3000);
  EXPECT_FALSE(cache_.FindSquare(&kSetOne, s.data(), 3000, 5999))
      << "found before its result was kept";
  cache_.KeepSquareResult(&kSetOne, 3000, 5999, result.data(), 0.125);

  const std::optional<FftKeptSquareHit> hit =
      cache_.FindSquare(&kSetOne, s.data(), 3000, 5999);
  ASSERT_TRUE(hit.has_value());
  EXPECT_TRUE(std::equal(result.begin(), result.end(), hit->result));
  EXPECT_EQ(hit->margin, 0.125);
  Digits oneDigitOff = s;
  oneDigitOff[0] = static_cast<FftDigit>(oneDigitOff[0] == 9 ? 8 : 9);
  EXPECT_FALSE(cache_.FindSquare(&kSetOne, oneDigitOff.data(), 3000, 5999));
  EXPECT_FALSE(cache_.FindSquare(&kSetOne, s.data(), 3000, 3000));
  EXPECT_FALSE(cache_.FindSquare(&kSetTwo, s.data(), 3000, 5999));
}

// Each place at its largest size, the square at its largest operand and
// result, every lower half written whole as the convolution's scratch: each
// of them written in full leaves every other as it was, the digits each
// spectrum was made from included.
TEST_F(KeptTransformsTest, PlacesLieApartAtTheirLargestSizes) {
  std::mt19937 rng(8);
  const Digits s = RandomDigits(&rng, kFftMaxPoints / 2);
  const Digits result = RandomDigits(&rng, kFftMaxPoints - 1);
  const Digits a = RandomDigits(&rng, 2 * kFftKeptMaxPoints);
  const Digits b = RandomDigits(&rng, kFftKeptMaxPoints);
  const Digits t = RandomDigits(&rng, 2 * kFftKeptMaxPoints);
  struct Place {
    double* re;
    std::int64_t points;
  };
  const Place places[] = {
      {KeepAndFill(kWhole, a, kFftKeptMaxPoints), kFftKeptMaxPoints},
      {KeepAndFill(kWhole, b, kFftKeptMaxPoints / 2), kFftKeptMaxPoints / 2},
      {KeepAndFill(kTail, t, kFftKeptMaxPoints), kFftKeptMaxPoints}};
  cache_.KeepSquareOperand(s.data(), kFftMaxPoints / 2);
  cache_.KeepSquareResult(&kSetOne, kFftMaxPoints / 2, kFftMaxPoints - 1,
                          result.data(), 0.0);
  for (std::vector<FftComplex>* buffer : {&spectrumA_, &spectrumB_, &work_}) {
    std::fill(buffer->begin(), buffer->begin() + kFftMaxPoints / 2,
              FftComplex{7.0, 7.0});
  }
  for (const Place& place : places) {
    ASSERT_NE(place.re, nullptr);
    const double* im = place.re + place.points + FftSplitGap(place.points);
    auto isRe = [](double v) { return v == 1.5; };
    auto isIm = [](double v) { return v == -2.5; };
    EXPECT_TRUE(std::all_of(place.re, place.re + place.points, isRe))
        << place.points << " points";
    EXPECT_TRUE(std::all_of(im, im + place.points, isIm))
        << place.points << " points";
    // Written again after the square.
    std::fill(place.re, place.re + place.points, 1.5);
    std::fill(place.re + place.points + FftSplitGap(place.points),
              place.re + 2 * place.points + FftSplitGap(place.points), -2.5);
  }

  EXPECT_EQ(Found(a, kFftKeptMaxPoints), places[0].re);
  EXPECT_EQ(Found(b, kFftKeptMaxPoints / 2), places[1].re);
  EXPECT_EQ(Found(kTail, t, Digits{}, kFftKeptMaxPoints), places[2].re);
  const std::optional<FftKeptSquareHit> square = cache_.FindSquare(
      &kSetOne, s.data(), kFftMaxPoints / 2, kFftMaxPoints - 1);
  ASSERT_TRUE(square.has_value());
  EXPECT_TRUE(std::equal(result.begin(), result.end(), square->result));
}

}  // namespace
