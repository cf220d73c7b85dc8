// Speed of the transform engine: its products and squares at the sizes the
// pi computation uses (10000-digit operands cut to 10000 digits) and at a
// quarter of them, a replay of every engine call of one whole run on each
// kernel set, the carry walk alone, and whole runs (of the program, and on
// each kernel set the processor has, by bench_whole_run); beside
// them, when FFTW is there, the same convolutions through FFTW as a
// yardstick (for the benchmarks only), at power-of-two sizes and at the
// smallest sizes 2^a 3^b 5^c. At the end the replays' and the whole run's
// processor times are printed as ratios to the yardstick replays'.
//
// The replay's operands change from call to call as in a run: the first
// operand of a call has the same digits as an earlier one only where the
// run's has (engine_calls.txt numbers them), so the engine reuses a
// transform or a square exactly as often as in a run.
//
// The FFTW convolution of lenA and lenB digits (kept lean, so that it
// measures FFTW rather than its glue): real-to-complex plans of the chosen
// size n >= lenA + lenB, made once with FFTW_MEASURE before any timing;
// digits into doubles and zeros after them, two forward transforms (one for
// a square), the pointwise product, the inverse, and every kept value
// rounded to an integer by the 1.5 * 2^52 shift. The glue loops are built
// for AVX2 as well where the processor has it. It leaves out the carry walk,
// which the engine's figures include.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "engine/fft_engine.h"
#include "engine/fft_engine_internal.h"
#include "engine_calls.h"
#include "sample_digits.h"

#if DF_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

// The calls of one run, recorded in engine_calls.txt.
const std::vector<EngineCall>& RecordedCalls() {
  static const std::vector<EngineCall> calls =
      ReadEngineCalls(DF_BENCH_CALLS_FILE);
  return calls;
}

// Operands are windows of two long digit pools: the first operand's window
// follows from its number, the second's from the call's place in the run,
// so no two differ in name only. The pools are long enough that windows of
// different numbers never start at the same place within one run.
constexpr std::size_t kWindow = 65536;
constexpr std::size_t kPoolDigits = std::size_t{1} << 22;

struct Operands {
  std::vector<FftDigit> poolA = SampleDigits(kPoolDigits + kWindow, 1);
  std::vector<FftDigit> poolB = SampleDigits(kPoolDigits + kWindow, 2);
  std::vector<FftDigit> out = std::vector<FftDigit>(2 * kWindow);

  // Starts spread over the pool by an odd step, 64 bytes apart at least.
  static std::size_t Start(std::size_t number) {
    return (number * 40503u * 64u) % kPoolDigits;
  }
  const FftDigit* A(std::int32_t operand) const {
    return poolA.data() + Start(static_cast<std::size_t>(operand));
  }
  const FftDigit* B(std::size_t place) const {
    return poolB.data() + Start(place);
  }
};

Operands& SharedOperands() {
  static Operands operands;
  return operands;
}

void EngineCallOnce(const EngineCall& call, const FftDigit* a,
                    const FftDigit* b, FftDigit* out) {
  // Every recorded call fits the transform: none is refused.
  if (call.square) {
    static_cast<void>(SquareUseFFT(a, call.lenA, out, call.maxOut));
  } else {
    static_cast<void>(MulUseFFT(a, call.lenA, b, call.lenB, out, call.maxOut));
  }
}

// Arguments: operand length, maxOut. The first operand alternates between
// two windows, so no transform is reused.
void BM_MulUseFFT(benchmark::State& state) {
  const EngineCall call = {static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(1)), false, 0};
  Operands& x = SharedOperands();
  std::int32_t turn = 0;
  for (auto _ : state) {
    turn ^= 1;
    EngineCallOnce(call, x.A(turn), x.B(0), x.out.data());
    benchmark::ClobberMemory();
  }
}

void BM_SquareUseFFT(benchmark::State& state) {
  const EngineCall call = {static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(1)), true, 0};
  Operands& x = SharedOperands();
  for (auto _ : state) {
    EngineCallOnce(call, x.A(0), x.A(0), x.out.data());
    benchmark::ClobberMemory();
  }
}

// The replay on one kernel set (state.range(0) is its place in the table).
void BM_ReplayEngine(benchmark::State& state) {
  const FftKernelSet set = FftKernelSetTable()[state.range(0)].set;
  const FftKernelSet before = FftKernelSetInUse();
  if (FftUseKernelSet(set) != set) {
    state.SkipWithError("kernel set not supported here");
    return;
  }
  Operands& x = SharedOperands();
  const std::vector<EngineCall>& calls = RecordedCalls();
  for (auto _ : state) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EngineCallOnce(calls[i], x.A(calls[i].operand), x.B(i), x.out.data());
    }
    benchmark::ClobberMemory();
  }
  state.counters["calls"] = static_cast<double>(calls.size());
  static_cast<void>(FftUseKernelSet(before));  // the next rows use the widest
}

// One way to the convolution values, forced, on the kernel set in use:
// arguments lenA, lenB, count, way (ConvolutionWay), square (0/1), kept
// (0/1: the first operand's spectrum kept from the previous product, as for
// a divisor; 0: the first operand alternates, so nothing is reused). For
// the cost model's figures.
void BM_ConvolveWay(benchmark::State& state) {
  const auto lenA = static_cast<std::int32_t>(state.range(0));
  const auto lenB = static_cast<std::int32_t>(state.range(1));
  const auto count = static_cast<std::int32_t>(state.range(2));
  const auto way = static_cast<ConvolutionWay>(state.range(3));
  const bool square = state.range(4) != 0;
  const bool kept = state.range(5) != 0;
  Operands& x = SharedOperands();
  std::vector<std::int32_t> values(static_cast<std::size_t>(lenA) + lenB);
  const std::int32_t lenSecond = square ? lenA : lenB;
  const ConvolutionPlan plan = PlanConvolutionWay(way, lenA, lenSecond, count);
  std::int32_t turn = 0;
  for (auto _ : state) {
    if (!kept) turn ^= 1;
    const FftDigit* a = x.A(turn);
    const FftDigit* b = square ? a : x.B(0);
    benchmark::DoNotOptimize(ConvolveDigits(FftProcessEngine(), plan, a, lenA,
                                            b, lenSecond, square, count,
                                            values.data()));
    benchmark::ClobberMemory();
  }
}

// The sizes of the size-cost rows, in complex points: the powers of two and
// the 2^a 3^b 5^c sizes between them that the engine serves.
constexpr std::int64_t kSizeCostPoints[] = {512,   1024, 2048, 4096, 8192,
                                            16384, 1536, 2560, 3072, 4608,
                                            5120,  6144, 7680, 9216, 10240};

// The cost of one size on one kernel set, for the cost model's figures: a
// product that fills M complex points all but three positions (arguments M
// and the set's place in the table), by the whole way when M is a power of
// two, else by the mixed way, which picks that size; nothing kept.
void BM_SizeCost(benchmark::State& state) {
  const auto points = static_cast<std::int32_t>(state.range(0));
  const FftKernelSet set = FftKernelSetTable()[state.range(1)].set;
  const FftKernelSet before = FftKernelSetInUse();
  if (FftUseKernelSet(set) != set) {
    state.SkipWithError("kernel set not supported here");
    return;
  }
  const std::int32_t lenA = points, lenB = points - 2, count = 2 * points - 3;
  const ConvolutionWay way = std::has_single_bit(static_cast<unsigned>(points))
                                 ? ConvolutionWay::kWhole
                                 : ConvolutionWay::kMixed;
  Operands& x = SharedOperands();
  std::vector<std::int32_t> values(static_cast<std::size_t>(count));
  const ConvolutionPlan plan = PlanConvolutionWay(way, lenA, lenB, count);
  std::int32_t turn = 0;
  for (auto _ : state) {
    turn ^= 1;
    benchmark::DoNotOptimize(ConvolveDigits(FftProcessEngine(), plan, x.A(turn),
                                            lenA, x.B(0), lenB, false, count,
                                            values.data()));
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_point"] =
      benchmark::Counter(static_cast<double>(points),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
  static_cast<void>(FftUseKernelSet(before));
}

// The carry walk alone over the values of a product of two 10000-digit
// operands cut to 10000 positions.
void BM_CarryWalk(benchmark::State& state) {
  const std::int32_t count = static_cast<std::int32_t>(state.range(0));
  Operands& x = SharedOperands();
  std::vector<std::int32_t> values(count);
  FftEngineState& engine = FftProcessEngine();
  ConvolveDigits(
      engine, PlanConvolutionWay(ConvolutionWay::kWhole, count, count, count),
      x.A(0), count, x.B(0), count, false, count, values.data());
  for (auto _ : state) {
    engine.carryWalk(values.data(), count, x.out.data());
    benchmark::ClobberMemory();
  }
}

// User and system time of every child process waited for so far.
double ChildProcessorSeconds() {
  rusage usage{};
  if (getrusage(RUSAGE_CHILDREN, &usage) != 0) return 0.0;
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) +
           1e-6 * static_cast<double>(t.tv_usec);
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A whole run of the program, started in a fresh scratch folder (its result
// file goes there; its log beside the program, as always): the shipped
// program (state.range(0) < 0), or the run on the kernel set at that place
// in the table.
void BM_WholeRun(benchmark::State& state) {
  char folder[] = "/tmp/df_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  std::string program = "'" DF_BENCH_PROGRAM "'";
  if (state.range(0) >= 0) {
    program = std::string("'" DF_BENCH_WHOLE_RUN "' ") +
              FftKernelSetTable()[state.range(0)].name;
  }
  const std::string command = std::string("cd '") + folder + "' && " + program;
  for (auto _ : state) {
    const double before = ChildProcessorSeconds();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the program did not end with 0");
      break;
    }
    state.SetIterationTime(ChildProcessorSeconds() - before);
  }
  static_cast<void>(
      std::system((std::string("rm -rf '") + folder + "'").c_str()));
}

BENCHMARK(BM_MulUseFFT)
    ->Args({10000, 10000})
    ->Args({2500, 2500})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SquareUseFFT)
    ->Args({10000, 10000})
    ->Args({2500, 2500})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarryWalk)->Arg(10000)->Unit(benchmark::kMicrosecond);
// The run's main shapes (a product with its divisor's spectrum kept, a
// square) and their halves, each by the wrapped, the power-of-two whole and
// the mixed whole way.
void ConvolveWayArgs(benchmark::internal::Benchmark* bench) {
  const std::int64_t shapes[][4] = {
      {10000, 9997, 10000, 0}, {10000, 10000, 10000, 1}, {5000, 4997, 5000, 0},
      {5000, 5000, 5000, 1},   {6400, 6400, 10000, 1},   {3200, 3200, 6399, 1},
      {1600, 1600, 3199, 1},   {800, 800, 1599, 1},      {6000, 6000, 11999, 1},
      {3000, 3000, 5999, 1},   {1500, 1500, 2999, 1},    {2500, 2500, 4999, 1},
  };
  for (const auto& shape : shapes) {
    for (const auto way : {ConvolutionWay::kWrapped, ConvolutionWay::kWhole,
                           ConvolutionWay::kMixed}) {
      bench->Args({shape[0], shape[1], shape[2], static_cast<std::int64_t>(way),
                   shape[3], shape[3] == 0 ? 1 : 0});
    }
  }
}
BENCHMARK(BM_ConvolveWay)
    ->Apply(ConvolveWayArgs)
    ->Unit(benchmark::kMicrosecond);

#if DF_BENCH_FFTW

// 1.5 * 2^52: adding and subtracting it rounds to the nearest integer.
constexpr double kRoundingShift = 6755399441055744.0;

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
  std::vector<std::int32_t> values;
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

// The sizes the yardstick uses for `values` positions: the smallest power of
// two, or the smallest 2^a 3^b 5^c, that holds them.
std::int32_t PowerOfTwoSize(std::int32_t values) {
  std::int32_t n = 2;
  while (n < values) n *= 2;
  return n;
}
bool IsSmooth(std::int32_t n) {
  for (std::int32_t p : {2, 3, 5}) {
    while (n % p == 0) n /= p;
  }
  return n == 1;
}
std::int32_t SmoothSize(std::int32_t values) {
  std::int32_t n = std::max(values, 2);
  while (!IsSmooth(n)) ++n;
  return n;
}

enum class FftwSizes : std::int8_t { kPowerOfTwo, kSmooth };

std::int32_t FftwSizeOf(const EngineCall& call, FftwSizes sizes) {
  const std::int32_t values = call.lenA + call.lenB;
  return sizes == FftwSizes::kPowerOfTwo ? PowerOfTwoSize(values)
                                         : SmoothSize(values);
}

__attribute__((target_clones("avx2", "default"))) void LoadDigits(
    const FftDigit* digits, std::int32_t len, double* real, std::int32_t n) {
  for (std::int32_t i = 0; i < len; ++i) real[i] = digits[i];
  std::fill(real + len, real + n, 0.0);
}

__attribute__((target_clones("avx2", "default"))) void MultiplySpectra(
    fftw_complex* product, const fftw_complex* other, std::int32_t points) {
  for (std::int32_t k = 0; k < points; ++k) {
    const double re = product[k][0] * other[k][0] - product[k][1] * other[k][1];
    const double im = product[k][0] * other[k][1] + product[k][1] * other[k][0];
    product[k][0] = re;
    product[k][1] = im;
  }
}

__attribute__((target_clones("avx2", "default"))) void RoundValues(
    const double* real, std::int32_t count, double scale,
    std::int32_t* values) {
  for (std::int32_t k = 0; k < count; ++k) {
    values[k] = static_cast<std::int32_t>((real[k] * scale + kRoundingShift) -
                                          kRoundingShift);
  }
}

void FftwCallOnce(const EngineCall& call, FftwSizes sizes, const FftDigit* a,
                  const FftDigit* b) {
  FftwSize& s = *FftwFor(FftwSizeOf(call, sizes));
  const std::int32_t n = s.n;
  LoadDigits(a, call.lenA, s.realA, n);
  fftw_execute(s.forwardA);
  const fftw_complex* other = s.spectrumA;
  if (!call.square) {
    LoadDigits(b, call.lenB, s.realB, n);
    fftw_execute(s.forwardB);
    other = s.spectrumB;
  }
  MultiplySpectra(s.spectrumA, other, n / 2 + 1);
  fftw_execute(s.inverse);
  const std::int32_t count = std::min(call.lenA + call.lenB - 1, call.maxOut);
  RoundValues(s.realA, count, 1.0 / n, s.values.data());
  benchmark::DoNotOptimize(s.values.data());
}

// Arguments: operand length, maxOut, sizes.
void BM_MulFftw(benchmark::State& state) {
  const EngineCall call = {static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(1)), false, 0};
  const auto sizes = static_cast<FftwSizes>(state.range(2));
  Operands& x = SharedOperands();
  FftwFor(FftwSizeOf(call, sizes));
  for (auto _ : state) {
    FftwCallOnce(call, sizes, x.A(0), x.B(0));
    benchmark::ClobberMemory();
  }
}

void BM_SquareFftw(benchmark::State& state) {
  const EngineCall call = {static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(0)),
                           static_cast<std::int32_t>(state.range(1)), true, 0};
  const auto sizes = static_cast<FftwSizes>(state.range(2));
  Operands& x = SharedOperands();
  FftwFor(FftwSizeOf(call, sizes));
  for (auto _ : state) {
    FftwCallOnce(call, sizes, x.A(0), x.A(0));
    benchmark::ClobberMemory();
  }
}

void BM_ReplayFftw(benchmark::State& state) {
  const auto sizes = static_cast<FftwSizes>(state.range(0));
  Operands& x = SharedOperands();
  const std::vector<EngineCall>& calls = RecordedCalls();
  for (const EngineCall& call : calls) FftwFor(FftwSizeOf(call, sizes));
  for (auto _ : state) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      FftwCallOnce(calls[i], sizes, x.A(calls[i].operand), x.B(i));
    }
    benchmark::ClobberMemory();
  }
  state.counters["calls"] = static_cast<double>(calls.size());
}

constexpr std::int64_t kPow2 =
    static_cast<std::int64_t>(FftwSizes::kPowerOfTwo);
constexpr std::int64_t kSmooth = static_cast<std::int64_t>(FftwSizes::kSmooth);

// The yardstick beside the size-cost rows: the same product shape (M and
// M - 2 digits, every value kept), through FFTW at the smallest power of two
// or 2^a 3^b 5^c size that holds it. Arguments: M, sizes.
void BM_SizeCostFftw(benchmark::State& state) {
  const auto points = static_cast<std::int32_t>(state.range(0));
  const EngineCall call = {points, points - 2, 2 * points - 3, false, 0};
  const auto sizes = static_cast<FftwSizes>(state.range(1));
  Operands& x = SharedOperands();
  FftwFor(FftwSizeOf(call, sizes));
  std::int32_t turn = 0;
  for (auto _ : state) {
    turn ^= 1;
    FftwCallOnce(call, sizes, x.A(turn), x.B(0));
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_point"] =
      benchmark::Counter(static_cast<double>(points),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

BENCHMARK(BM_MulFftw)
    ->ArgNames({"len", "maxOut", "smooth"})
    ->Args({10000, 10000, kPow2})
    ->Args({10000, 10000, kSmooth})
    ->Args({2500, 2500, kPow2})
    ->Args({2500, 2500, kSmooth})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SquareFftw)
    ->ArgNames({"len", "maxOut", "smooth"})
    ->Args({10000, 10000, kPow2})
    ->Args({10000, 10000, kSmooth})
    ->Args({2500, 2500, kPow2})
    ->Args({2500, 2500, kSmooth})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayFftw)
    ->ArgNames({"smooth"})
    ->Arg(kPow2)
    ->Arg(kSmooth)
    ->Unit(benchmark::kMillisecond);
void SizeCostFftwArgs(benchmark::internal::Benchmark* bench) {
  for (const std::int64_t sizes : {kPow2, kSmooth}) {
    for (const std::int64_t points : kSizeCostPoints) {
      bench->Args({points, sizes});
    }
  }
}
BENCHMARK(BM_SizeCostFftw)
    ->ArgNames({"points", "smooth"})
    ->Apply(SizeCostFftwArgs)
    ->Unit(benchmark::kMicrosecond);

#endif

// Registers the replay once per kernel set of the build, named after it,
// and the whole run: the shipped program, and the run on each set the
// processor has.
void RegisterReplays() {
  std::int64_t place = 0;
  for (const FftKernelSetEntry& entry : FftKernelSetTable()) {
    const std::string name = std::string("BM_ReplayEngine/") + entry.name;
    benchmark::RegisterBenchmark(name.c_str(), BM_ReplayEngine)
        ->Arg(place++)
        ->Unit(benchmark::kMillisecond);
  }
  auto wholeRun = [](const std::string& name, std::int64_t place) {
    benchmark::RegisterBenchmark(("BM_WholeRun/" + name).c_str(), BM_WholeRun)
        ->Arg(place)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
  };
  place = 0;
  for (const FftKernelSetEntry& entry : FftKernelSetTable()) {
    auto* bench = benchmark::RegisterBenchmark(
        (std::string("BM_SizeCost/") + entry.name).c_str(), BM_SizeCost);
    for (const std::int64_t points : kSizeCostPoints) {
      bench->Args({points, place});
    }
    bench->Unit(benchmark::kMicrosecond);
    ++place;
  }
  wholeRun("Program", -1);
  place = 0;
  for (const FftKernelSetEntry& entry : FftKernelSetTable()) {
    if (entry.runsTheProgram && entry.processorRuns()) {
      wholeRun(entry.name, place);
    }
    ++place;
  }
}

// The console report, and then each replay's and the whole run's time (the
// median of the repetitions when there are several, else the one run) over
// each yardstick replay's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal.
  RatioReporter()
      : ConsoleReporter(isatty(1) != 0 ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Aggregates come after the repetitions they sum up.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median") continue;
      const std::string name = run.run_name.str();
      if (!aggregate && times_.count(name) != 0) continue;
      // Processor time: the machine is shared, and a replay that waits
      // for the processor is not slower. The whole run's time is its
      // child's processor time, reported as manual time.
      const bool whole = name.rfind("BM_WholeRun", 0) == 0;
      times_[name] =
          (whole ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime()) /
          benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::vector<std::string> yardsticks, engines;
    for (const auto& [name, seconds] : times_) {
      if (name.rfind("BM_ReplayFftw", 0) == 0) yardsticks.push_back(name);
      if (name.rfind("BM_ReplayEngine", 0) == 0 ||
          name.rfind("BM_WholeRun", 0) == 0) {
        engines.push_back(name);
      }
    }
    if (yardsticks.empty() || engines.empty()) return;
    std::printf("\nTime ratios (engine or whole run / yardstick replay):\n");
    for (const std::string& engine : engines) {
      for (const std::string& yardstick : yardsticks) {
        std::printf("  %-32s / %-32s = %.3f\n", engine.c_str(),
                    yardstick.c_str(), times_[engine] / times_[yardstick]);
      }
    }
  }

 private:
  std::map<std::string, double> times_;  // seconds
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!InitFftTables()) return 3;
  if (RecordedCalls().empty()) {
    std::fprintf(stderr, "no engine calls read from %s\n", DF_BENCH_CALLS_FILE);
  }
  RegisterReplays();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  ReleaseFftTables();
  return 0;
}
