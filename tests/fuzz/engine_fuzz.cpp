// Fuzz target: products and squares of the transform engine against an exact
// integer convolution followed by the carry walk and cut its header states.
// Every byte of the output buffer is compared, the ones past the cut too, and
// the output may be the same array as an operand.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/fft_engine.h"
#include "tests/fuzz/fuzz_frame.h"

namespace {

// Longest operand the fuzzer makes: the quadratic oracle stays quick.
constexpr std::int32_t kMostDigits = 3000;
// Fills the output before the call, so untouched positions show.
constexpr Digit kUntouched = 0x55;

// Which array the engine writes into.
enum class Out : std::uint8_t { kOwn, kIntoA, kIntoB };

std::vector<Digit> TakeDigits(FuzzedDataProvider& data, std::int32_t length) {
  std::vector<Digit> digits(static_cast<std::size_t>(std::max(length, 0)));
  for (Digit& d : digits) {
    d = static_cast<Digit>(data.ConsumeIntegralInRange<int>(-10, 10));
  }
  return digits;
}

// The expected output buffer: the exact convolution of a and b cut at
// maxOut, carried from the last kept position to position 0 with a carry that
// truncates toward zero, the last carry dropped; bytes past the cut stay.
std::vector<Digit> Expected(const std::vector<Digit>& a,
                            const std::vector<Digit>& b, std::int32_t maxOut,
                            std::vector<Digit> out) {
  // An empty operand gives a product of zeros.
  const auto full = static_cast<std::int64_t>(a.size() + b.size()) - 1;
  const std::int64_t count = std::min<std::int64_t>(full, maxOut);
  if (count <= 0) return out;
  std::vector<std::int64_t> c(static_cast<std::size_t>(count), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size() && i + j < c.size(); ++j) {
      c[i + j] += a[i] * b[j];
    }
  }
  std::int64_t carry = 0;
  for (std::int64_t k = count - 1; k >= 0; --k) {
    const std::int64_t value = c[static_cast<std::size_t>(k)] + carry;
    carry = value / 10;
    out[static_cast<std::size_t>(k)] = static_cast<Digit>(value - carry * 10);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  StartFuzzFrame();
  static const bool tablesBuilt = InitFftTables();
  FuzzCheck(tablesBuilt, "the transform tables could not be built");

  FuzzedDataProvider data(bytes, size);
  const bool square = data.ConsumeBool();
  const auto into = static_cast<Out>(data.ConsumeIntegralInRange<int>(0, 2));
  // Lengths from 0: what a negative length means for the cut is left out.
  const std::int32_t lenA =
      data.ConsumeIntegralInRange<std::int32_t>(0, kMostDigits);
  const std::int32_t lenB =
      square ? lenA : data.ConsumeIntegralInRange<std::int32_t>(0, kMostDigits);
  const std::int32_t maxOut = data.ConsumeIntegralInRange<std::int32_t>(
      -2, std::max(lenA, 0) + std::max(lenB, 0) + 2);
  std::vector<Digit> a = TakeDigits(data, lenA);
  std::vector<Digit> b = square ? a : TakeDigits(data, lenB);

  // Every array is as long as the longest write the call may make, padded
  // with the untouched mark, so an aliased output has room too.
  const std::size_t room =
      std::max<std::size_t>(
          {a.size(), b.size(), static_cast<std::size_t>(std::max(maxOut, 0))}) +
      8;
  std::vector<Digit> bufferA(room, kUntouched), bufferB(room, kUntouched),
      own(room, kUntouched);
  std::copy(a.begin(), a.end(), bufferA.begin());
  std::copy(b.begin(), b.end(), bufferB.begin());
  std::vector<Digit>& out = into == Out::kIntoA   ? bufferA
                            : into == Out::kIntoB ? bufferB
                                                  : own;
  const std::vector<Digit> expected = Expected(a, b, maxOut, out);

  const bool done = square
                        ? SquareUseFFT(bufferA.data(), lenA, out.data(), maxOut)
                        : MulUseFFT(bufferA.data(), lenA, bufferB.data(), lenB,
                                    out.data(), maxOut);
  FuzzCheck(done, "a product within the transform size was refused");
  FuzzCheck(out == expected, "the output differs from the exact product");
  if (into != Out::kIntoA) {
    FuzzCheck(std::equal(a.begin(), a.end(), bufferA.begin()),
              "an operand that is not the output changed");
  }
  if (!square && into != Out::kIntoB) {
    FuzzCheck(std::equal(b.begin(), b.end(), bufferB.begin()),
              "an operand that is not the output changed");
  }

  // A transform past the largest size is refused and touches nothing: the
  // operands are never read, so short arrays stand for long strings here.
  if (data.ConsumeBool()) {
    const std::int32_t big = data.ConsumeIntegralInRange<std::int32_t>(
        kFftMaxPoints / 2 + 1, kFftMaxPoints);
    const std::vector<Digit> before = own;
    const bool done = square
                          ? SquareUseFFT(bufferA.data(), big, own.data(), big)
                          : MulUseFFT(bufferA.data(), big, bufferB.data(),
                                      big + 1, own.data(), 2 * big);
    FuzzCheck(!done, "a transform past the largest size was made");
    FuzzCheck(own == before, "a refused transform wrote output");
  }
  return 0;
}
