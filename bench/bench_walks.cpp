// Speed of the digit-wise walks: one 100-position block walked one position
// at a time (in stretches) and in vector passes, a whole number's lanes walked
// in one run, and the whole operations on 10000-digit numbers in slots, as a
// run's additions, subtractions, doublings, halvings and normalisations make
// them (all but normalisation walk such numbers in one run). Digits are
// signed, -9..9, in a fixed irregular pattern.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "arith/add_subtract.h"
#include "arith/block_size.h"
#include "arith/block_walk.h"
#include "arith/halve_double.h"
#include "arith/normalize.h"
#include "arith/run_walk.h"
#include "sample_digits.h"
#include "storage/digit_transfer.h"
#include "storage/work_pool.h"

namespace {

// Blocks of sums of two sample digits, walked in turn so that the branch
// predictor does not learn one block.
constexpr std::size_t kSampleBlocks = 64;

std::vector<WalkLanes> SampleSums() {
  const std::vector<Digit> a = SampleDigits(kSampleBlocks * kBlockDigits, 1);
  const std::vector<Digit> b = SampleDigits(kSampleBlocks * kBlockDigits, 2);
  std::vector<WalkLanes> blocks(kSampleBlocks);
  for (std::size_t j = 0; j < kSampleBlocks; ++j) {
    blocks[j].fill(0);
    for (std::uint32_t k = 0; k < kBlockDigits; ++k) {
      const std::size_t at = j * kBlockDigits + k;
      blocks[j][k] = static_cast<Digit>(a[at] + b[at]);
    }
  }
  return blocks;
}

// The sample blocks walked one after another by walk(values, carry, out),
// each from the carry out of the one before.
template <typename Walk>
void WalkSampleBlocks(benchmark::State& state, Walk walk) {
  const std::vector<WalkLanes> blocks = SampleSums();
  Digit out[kBlockDigits];
  Digit carry = 0;
  std::size_t j = 0;
  for (auto _ : state) {
    carry = walk(blocks[j], carry, out);
    benchmark::DoNotOptimize(out);
    j = (j + 1) % kSampleBlocks;
  }
  state.SetItemsProcessed(state.iterations() * kBlockDigits);
}

void BM_BlockOnePositionAtATime(benchmark::State& state) {
  WalkSampleBlocks(state, [](const WalkLanes& values, Digit carry, Digit* out) {
    return WalkBlock([&values](std::uint32_t k) { return values[k]; }, carry,
                     out);
  });
}
BENCHMARK(BM_BlockOnePositionAtATime);

void BM_BlockInVectorPasses(benchmark::State& state) {
  WalkSampleBlocks(state, WalkLanesBlock);
}
BENCHMARK(BM_BlockInVectorPasses);

// The carry walk of a whole slot's lanes of sums in one run, without the
// operation around it.
void BM_RunOfASlot(benchmark::State& state) {
  const std::vector<WalkLanes> blocks = SampleSums();
  RunWalk run;
  std::vector<Digit> values(kSlotCapacity);
  for (std::uint32_t k = 0; k < kSlotCapacity; ++k) {
    values[k] = blocks[k / kBlockDigits % kSampleBlocks][k % kBlockDigits];
  }
  Digit carry = 0;
  for (auto _ : state) {
    std::copy(values.begin(), values.end(), RunValues(run));
    benchmark::DoNotOptimize(WalkRun(run, kSlotCapacity, 0, &carry));
    benchmark::DoNotOptimize(run.digits.data());
  }
  state.SetItemsProcessed(state.iterations() * kSlotCapacity);
}
BENCHMARK(BM_RunOfASlot);

// A 10000-digit number in a slot, in working order.
LongNumber SampleNumber(std::uint32_t seed) {
  const std::vector<Digit> digits = SampleDigits(kSlotCapacity, seed);
  LongNumber number = CreateNumber();
  static_cast<void>(AppendDigits(number, 0, kSlotCapacity - 1, digits.data()));
  return number;
}

class PoolFixture : public benchmark::Fixture {
 public:
  void SetUp(benchmark::State& /*state*/) override { InitWorkPool(); }
  void TearDown(benchmark::State& /*state*/) override { ReleaseWorkPool(); }
};

BENCHMARK_F(PoolFixture, Add)(benchmark::State& state) {
  const LongNumber a = SampleNumber(3);
  const LongNumber b = SampleNumber(4);
  for (auto _ : state) benchmark::DoNotOptimize(AddNumbers(a, b).Count());
  state.SetItemsProcessed(state.iterations() * kSlotCapacity);
}

BENCHMARK_F(PoolFixture, Subtract)(benchmark::State& state) {
  const LongNumber a = SampleNumber(5);
  const LongNumber b = SampleNumber(6);
  for (auto _ : state) {
    benchmark::DoNotOptimize(SubtractNumbers(a, b).Count());
  }
  state.SetItemsProcessed(state.iterations() * kSlotCapacity);
}

BENCHMARK_F(PoolFixture, Double)(benchmark::State& state) {
  const LongNumber x = SampleNumber(7);
  for (auto _ : state) benchmark::DoNotOptimize(DoubleNumber(x).Count());
  state.SetItemsProcessed(state.iterations() * kSlotCapacity);
}

BENCHMARK_F(PoolFixture, Halve)(benchmark::State& state) {
  const LongNumber x = SampleNumber(8);
  for (auto _ : state) benchmark::DoNotOptimize(HalveNumber(x).Count());
  state.SetItemsProcessed(state.iterations() * kSlotCapacity);
}

// Normalising works in place: each round normalises a fresh copy.
BENCHMARK_F(PoolFixture, Normalize)(benchmark::State& state) {
  const LongNumber x = SampleNumber(9);
  for (auto _ : state) {
    state.PauseTiming();
    LongNumber copy = CreateNumber();
    AssignNumber(copy, x);
    state.ResumeTiming();
    benchmark::DoNotOptimize(NormalizeNumber(copy));
  }
  state.SetItemsProcessed(state.iterations() * kSlotCapacity);
}

}  // namespace

BENCHMARK_MAIN();
