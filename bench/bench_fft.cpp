// Speed of the transform engine's products and squares at the sizes the pi
// computation uses (10000-digit operands cut to 10000 digits) and at a
// quarter of them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "fft/engine/fft_engine.h"
#include "platform/platform.h"

namespace {

// Signed digits -9..9 in a fixed, irregular pattern; the speed does not
// depend on the values.
std::vector<Digit> SampleDigits(std::int32_t len, std::int32_t seed) {
  std::vector<Digit> digits(len);
  std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed);
  for (Digit& d : digits) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    d = static_cast<Digit>(static_cast<std::int32_t>(state % 19) - 9);
  }
  return digits;
}

// Arguments: operand length, maxOut.
void BM_MulUseFFT(benchmark::State& state) {
  const auto len = static_cast<std::int32_t>(state.range(0));
  const auto maxOut = static_cast<std::int32_t>(state.range(1));
  const std::vector<Digit> a = SampleDigits(len, 1), b = SampleDigits(len, 2);
  std::vector<Digit> out(2 * static_cast<std::size_t>(len));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        MulUseFFT(a.data(), len, b.data(), len, out.data(), maxOut));
    benchmark::ClobberMemory();
  }
}

void BM_SquareUseFFT(benchmark::State& state) {
  const auto len = static_cast<std::int32_t>(state.range(0));
  const auto maxOut = static_cast<std::int32_t>(state.range(1));
  const std::vector<Digit> a = SampleDigits(len, 1);
  std::vector<Digit> out(2 * static_cast<std::size_t>(len));
  for (auto _ : state) {
    benchmark::DoNotOptimize(SquareUseFFT(a.data(), len, out.data(), maxOut));
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_MulUseFFT)
    ->Args({10000, 10000})
    ->Args({2500, 2500})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SquareUseFFT)
    ->Args({10000, 10000})
    ->Args({2500, 2500})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (InitFftTables() != 0) return 3;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReleaseFftTables();
  return 0;
}
