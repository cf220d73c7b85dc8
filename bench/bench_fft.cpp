// Speed of the transform engine's products and squares at the sizes the pi
// computation uses (10000-digit operands cut to 10000 digits) and at a
// quarter of them, and a replay of every engine call of one whole run, each
// beside the same convolution done with FFTW's real-to-complex plans when
// FFTW is there (a yardstick for the benchmarks only); and the carry walk
// alone at the pi computation's size.
//
// The FFTW convolution of lenA and lenB digits: plans of the smallest power
// of two n >= lenA + lenB, made once with FFTW_MEASURE before any timing;
// digits into doubles, two forward transforms (one for a square), the
// pointwise product, the inverse, and every kept value rounded to an
// integer. It leaves out the carry walk, which the engine's figures include.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fft_engine.h"
#include "engine/fft_engine_internal.h"

#if DF_BENCH_FFTW
#include <fftw3.h>
#endif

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

// One engine call of a run.
struct EngineCall {
  std::int32_t lenA, lenB, maxOut;
  bool square;
};

// The calls of one run, recorded in engine_calls.txt (lenA lenB maxOut
// square per line, '#' lines are comments).
const std::vector<EngineCall>& RecordedCalls() {
  static const std::vector<EngineCall> calls = [] {
    std::vector<EngineCall> list;
    std::ifstream file(DF_BENCH_CALLS_FILE);
    std::string line;
    while (std::getline(file, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      EngineCall call{};
      int square = 0;
      if (fields >> call.lenA >> call.lenB >> call.maxOut >> square) {
        call.square = square != 0;
        list.push_back(call);
      }
    }
    return list;
  }();
  return calls;
}

// Operands long enough for every call, and an output buffer.
struct Operands {
  std::vector<Digit> a = SampleDigits(65536, 1);
  std::vector<Digit> b = SampleDigits(65536, 2);
  std::vector<Digit> out = std::vector<Digit>(131072);
};

void EngineCallOnce(const EngineCall& call, Operands* x) {
  // Every recorded call fits the transform: none is refused.
  if (call.square) {
    static_cast<void>(
        SquareUseFFT(x->a.data(), call.lenA, x->out.data(), call.maxOut));
  } else {
    static_cast<void>(MulUseFFT(x->a.data(), call.lenA, x->b.data(), call.lenB,
                                x->out.data(), call.maxOut));
  }
}

// Arguments: operand length, maxOut.
void BM_MulUseFFT(benchmark::State& state) {
  const EngineCall call = {static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(1)), false};
  Operands x;
  for (auto _ : state) {
    EngineCallOnce(call, &x);
    benchmark::ClobberMemory();
  }
}

void BM_SquareUseFFT(benchmark::State& state) {
  const EngineCall call = {static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(1)), true};
  Operands x;
  for (auto _ : state) {
    EngineCallOnce(call, &x);
    benchmark::ClobberMemory();
  }
}

void BM_ReplayEngine(benchmark::State& state) {
  Operands x;
  for (auto _ : state) {
    for (const EngineCall& call : RecordedCalls()) EngineCallOnce(call, &x);
    benchmark::ClobberMemory();
  }
  state.counters["calls"] = static_cast<double>(RecordedCalls().size());
}

// The carry walk alone over the values of a product of two 10000-digit
// operands cut to 10000 positions.
void BM_CarryWalk(benchmark::State& state) {
  const std::int32_t count = static_cast<std::int32_t>(state.range(0));
  Operands x;
  std::vector<std::int32_t> values(count);
  const FftEngineState& engine = FftEngineView();
  ConvolveDigits(engine, ConvolutionWay::kWhole, x.a.data(), count, x.b.data(),
                 count, false, count, values.data());
  for (auto _ : state) {
    engine.kernels->carryWalk(values.data(), count, x.out.data());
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
BENCHMARK(BM_ReplayEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarryWalk)->Arg(10000)->Unit(benchmark::kMicrosecond);

#if DF_BENCH_FFTW

// Plans and buffers of one FFTW size, made once.
struct FftwSize {
  std::int32_t n = 0;
  double* realA = nullptr;
  double* realB = nullptr;
  fftw_complex* spectrumA = nullptr;
  fftw_complex* spectrumB = nullptr;
  fftw_plan forwardA = nullptr;
  fftw_plan forwardB = nullptr;
  fftw_plan inverse = nullptr;
  std::vector<std::int64_t> values;
};

FftwSize* FftwFor(std::int32_t n) {
  static std::map<std::int32_t, FftwSize> sizes;
  FftwSize& s = sizes[n];
  if (s.n == 0) {
    s.n = n;
    s.realA = fftw_alloc_real(n);
    s.realB = fftw_alloc_real(n);
    s.spectrumA = fftw_alloc_complex(n / 2 + 1);
    s.spectrumB = fftw_alloc_complex(n / 2 + 1);
    s.forwardA = fftw_plan_dft_r2c_1d(n, s.realA, s.spectrumA, FFTW_MEASURE);
    s.forwardB = fftw_plan_dft_r2c_1d(n, s.realB, s.spectrumB, FFTW_MEASURE);
    s.inverse = fftw_plan_dft_c2r_1d(n, s.spectrumA, s.realA, FFTW_MEASURE);
    s.values.resize(n);
  }
  return &s;
}

std::int32_t FftwSizeOf(const EngineCall& call) {
  std::int32_t n = 2;
  while (n < call.lenA + call.lenB) n *= 2;
  return n;
}

void FftwCallOnce(const EngineCall& call, const Operands& x) {
  FftwSize& s = *FftwFor(FftwSizeOf(call));
  const std::int32_t n = s.n;
  for (std::int32_t i = 0; i < n; ++i) {
    s.realA[i] = i < call.lenA ? x.a[i] : 0.0;
  }
  fftw_execute(s.forwardA);
  fftw_complex* other = s.spectrumA;
  if (!call.square) {
    for (std::int32_t i = 0; i < n; ++i) {
      s.realB[i] = i < call.lenB ? x.b[i] : 0.0;
    }
    fftw_execute(s.forwardB);
    other = s.spectrumB;
  }
  for (std::int32_t k = 0; k <= n / 2; ++k) {
    const double re =
        s.spectrumA[k][0] * other[k][0] - s.spectrumA[k][1] * other[k][1];
    const double im =
        s.spectrumA[k][0] * other[k][1] + s.spectrumA[k][1] * other[k][0];
    s.spectrumA[k][0] = re;
    s.spectrumA[k][1] = im;
  }
  fftw_execute(s.inverse);
  const std::int32_t count = std::min(call.lenA + call.lenB - 1, call.maxOut);
  const double scale = 1.0 / n;
  for (std::int32_t k = 0; k < count; ++k) {
    s.values[k] = std::llround(s.realA[k] * scale);
  }
  benchmark::DoNotOptimize(s.values.data());
}

void BM_MulFftw(benchmark::State& state) {
  const EngineCall call = {static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(1)), false};
  Operands x;
  FftwFor(FftwSizeOf(call));
  for (auto _ : state) {
    FftwCallOnce(call, x);
    benchmark::ClobberMemory();
  }
}

void BM_SquareFftw(benchmark::State& state) {
  const EngineCall call = {static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(1)), true};
  Operands x;
  FftwFor(FftwSizeOf(call));
  for (auto _ : state) {
    FftwCallOnce(call, x);
    benchmark::ClobberMemory();
  }
}

void BM_ReplayFftw(benchmark::State& state) {
  Operands x;
  for (const EngineCall& call : RecordedCalls()) FftwFor(FftwSizeOf(call));
  for (auto _ : state) {
    for (const EngineCall& call : RecordedCalls()) FftwCallOnce(call, x);
    benchmark::ClobberMemory();
  }
  state.counters["calls"] = static_cast<double>(RecordedCalls().size());
}

BENCHMARK(BM_MulFftw)
    ->Args({10000, 10000})
    ->Args({2500, 2500})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SquareFftw)
    ->Args({10000, 10000})
    ->Args({2500, 2500})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayFftw)->Unit(benchmark::kMillisecond);

#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!InitFftTables()) return 3;
  if (RecordedCalls().empty()) {
    std::fprintf(stderr, "no engine calls read from %s\n", DF_BENCH_CALLS_FILE);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReleaseFftTables();
  return 0;
}
