// The transform schedules: the schedule of every size a run transforms at,
// on every kernel set, pinned as a table (a change to how a schedule is
// shaped shows up as a reviewed change of the table), and the plan cache
// that builds them and fills the fixed tables' runs they read.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "bench/engine_calls.h"
#include "engine/fft_engine.h"
#include "engine/fft_engine_internal.h"
#include "engine/fft_transform_plan.h"
#include "tests/support/engine_frame_test.h"

namespace {

// The schedule of each size a run transforms at (odd * 2^logPart points),
// per kernel set, as DescribeTransformPlan writes it.
struct ScheduleRow {
  const char* set;
  std::int32_t odd;
  std::int32_t logPart;
  const char* schedule;
};

// clang-format off
const ScheduleRow kRunSchedules[] = {
    {"Avx512", 1, 9, "block 512 | pair 512>128 | step 32 | tiles 8 | back | pair 32<128 | step 512"},
    {"Avx512", 1, 10, "block 1024 | pair 1024>256 | step 64 | tiles 16 | back | pair 64<256 | step 1024"},
    {"Avx512", 1, 11, "block 2048 | pair 2048>512 | pair 128>32 | tiles 8 | back | pair 32<128 | pair 512<2048"},
    {"Avx512", 1, 12, "whole 4096 | block 1024 | pair 1024>256 | step 64 | tiles 16 | back | pair 64<256 | step 1024"},
    {"Avx512", 3, 11, "radix 3 | block 2048 | pair 2048>512 | pair 128>32 | tiles 8 | back | pair 32<128 | pair 512<2048"},
    {"Avx512", 5, 11, "radix 5 | block 2048 | pair 2048>512 | pair 128>32 | tiles 8 | back | pair 32<128 | pair 512<2048"},
    {"Avx2Fma", 1, 9, "block 512 | step 512 | step 128 | step 32 | tiles 8 | back | step 32 | step 128 | step 512"},
    {"Avx2Fma", 1, 10, "block 1024 | step 1024 | step 256 | step 64 | step 16 | tiles 4 | back | step 16 | step 64 | step 256 | step 1024"},
    {"Avx2Fma", 1, 11, "block 2048 | step 2048 | step 512 | step 128 | step 32 | tiles 8 | back | step 32 | step 128 | step 512 | step 2048"},
    {"Avx2Fma", 1, 12, "whole 4096 | block 1024 | step 1024 | step 256 | step 64 | step 16 | tiles 4 | back | step 16 | step 64 | step 256 | step 1024"},
    {"Avx2Fma", 3, 11, "radix 3 | block 2048 | step 2048 | step 512 | step 128 | step 32 | tiles 8 | back | step 32 | step 128 | step 512 | step 2048"},
    {"Avx2Fma", 5, 11, "radix 5 | block 2048 | step 2048 | step 512 | step 128 | step 32 | tiles 8 | back | step 32 | step 128 | step 512 | step 2048"},
    {"Portable", 1, 9, "block 512 | pair 512>128 | step 32 | tiles 8 | back | pair 32<128 | step 512"},
    {"Portable", 1, 10, "block 1024 | pair 1024>256 | pair 64>16 | tiles 4 | back | pair 16<64 | pair 256<1024"},
    {"Portable", 1, 11, "block 2048 | pair 2048>512 | pair 128>32 | tiles 8 | back | pair 32<128 | pair 512<2048"},
    {"Portable", 1, 12, "whole 4096 | block 1024 | pair 1024>256 | pair 64>16 | tiles 4 | back | pair 16<64 | pair 256<1024"},
    {"Portable", 3, 11, "radix 3 | block 2048 | pair 2048>512 | pair 128>32 | tiles 8 | back | pair 32<128 | pair 512<2048"},
    {"Portable", 5, 11, "radix 5 | block 2048 | pair 2048>512 | pair 128>32 | tiles 8 | back | pair 32<128 | pair 512<2048"},
    {"Lanes8", 1, 9, "block 512 | pair 512>128 | step 32 | tiles 8 | back | pair 32<128 | step 512"},
    {"Lanes8", 1, 10, "block 1024 | pair 1024>256 | step 64 | tiles 16 | back | pair 64<256 | step 1024"},
    {"Lanes8", 1, 11, "block 2048 | pair 2048>512 | pair 128>32 | tiles 8 | back | pair 32<128 | pair 512<2048"},
    {"Lanes8", 1, 12, "whole 4096 | block 1024 | pair 1024>256 | step 64 | tiles 16 | back | pair 64<256 | step 1024"},
    {"Lanes8", 3, 11, "radix 3 | block 2048 | pair 2048>512 | pair 128>32 | tiles 8 | back | pair 32<128 | pair 512<2048"},
    {"Lanes8", 5, 11, "radix 5 | block 2048 | pair 2048>512 | pair 128>32 | tiles 8 | back | pair 32<128 | pair 512<2048"},
};
// clang-format on

// Every size with a plan slot: the powers of two, then the mixed sizes
// served.
std::vector<FftSize> EverySize() {
  std::vector<FftSize> sizes;
  for (std::int32_t log = 0; log <= kFftMaxLogPoints; ++log) {
    sizes.push_back({1, log});
  }
  for (const std::int32_t odd : kFftMixedOdds) {
    for (std::int32_t log = 0; log <= kFftMixedMaxLogPart; ++log) {
      if (FftMixedSizeServed(odd, log)) sizes.push_back({odd, log});
    }
  }
  return sizes;
}

// The sizes whose plans the run's calls prepare, on the set in use.
std::set<std::pair<std::int32_t, std::int32_t>> SizesARunPrepares() {
  const std::vector<EngineCall> calls = ReadEngineCalls(DF_ENGINE_CALLS_FILE);
  EXPECT_EQ(calls.size(), 7049u);
  std::vector<FftDigit> a(10000), b(10000), out(20000);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<FftDigit>(i * 7 % 19 - 9);
    b[i] = static_cast<FftDigit>(i * 11 % 19 - 9);
  }
  for (const EngineCall& call : calls) {
    const bool done =
        call.square ? SquareUseFFT(a.data(), call.lenA, out.data(), call.maxOut)
                    : MulUseFFT(a.data(), call.lenA, b.data(), call.lenB,
                                out.data(), call.maxOut);
    EXPECT_TRUE(done);
  }
  std::set<std::pair<std::int32_t, std::int32_t>> sizes;
  for (const FftSize size : EverySize()) {
    if (FftProcessEngine().plans.Find(FftKernelSetInUse(), size) != nullptr) {
      sizes.insert({size.odd, size.logPart});
    }
  }
  return sizes;
}

using TransformPlanTest = EngineFrameTest;

// The table holds exactly the sizes a run transforms at, and each row the
// schedule its set's shape gives that size. On a mismatch the whole table
// as it now is gets printed, for review.
TEST_F(TransformPlanTest, TheRunsSchedulesAreThoseOfTheTable) {
  const auto runSizes = SizesARunPrepares();
  std::string table;
  std::int32_t mismatches = 0;
  for (const FftKernelSetEntry& entry : FftKernelSetTable()) {
    std::set<std::pair<std::int32_t, std::int32_t>> pinned;
    for (const ScheduleRow& row : kRunSchedules) {
      if (std::string(row.set) != entry.name) continue;
      pinned.insert({row.odd, row.logPart});
      const std::string actual = DescribeTransformPlan(
          BuildTransformPlan({row.odd, row.logPart}, entry.kernels->shape));
      if (actual != row.schedule) {
        ++mismatches;
        ADD_FAILURE() << entry.name << " " << row.odd << "*2^" << row.logPart
                      << ":\n  pinned " << row.schedule << "\n  now    "
                      << actual;
      }
    }
    EXPECT_EQ(pinned, runSizes) << entry.name << ": the run's sizes";
    for (const auto& [odd, log] : runSizes) {
      table += "    {\"" + std::string(entry.name) + "\", " +
               std::to_string(odd) + ", " + std::to_string(log) + ", \"" +
               DescribeTransformPlan(
                   BuildTransformPlan({odd, log}, entry.kernels->shape)) +
               "\"},\n";
    }
  }
  if (HasFailure()) ADD_FAILURE() << "the table as it now is:\n" << table;
  EXPECT_EQ(mismatches, 0);
}

// A plan is built once per size and kernel set; preparing a size fills
// the runs its transforms read, and a fresh start forgets every plan.
TEST_F(TransformPlanTest, ThePlanCacheBuildsOncePerSizeAndSet) {
  FftEngineState& engine = FftProcessEngine();
  const FftSize mixed = {9, 10};
  ASSERT_EQ(engine.plans.Find(FftKernelSet::kPortable, mixed), nullptr);
  const FftKernelShape shape = {2, 8, true};
  const FftTransformPlan& plan =
      engine.plans.Prepare(FftKernelSet::kPortable, shape, mixed);
  EXPECT_EQ(&engine.plans.Prepare(FftKernelSet::kPortable, shape, mixed),
            &plan);
  EXPECT_EQ(engine.plans.Find(FftKernelSet::kPortable, mixed), &plan);
  EXPECT_EQ(engine.plans.Find(FftKernelSet::kLanes8, mixed), nullptr);
  EXPECT_EQ(DescribeTransformPlan(plan),
            DescribeTransformPlan(BuildTransformPlan(mixed, shape)));
  // The mixed size's weights and those of its part (3 * 2^10) are filled.
  const double* weights = engine.tables.mixedWeights[MixedOddIndex(9)][10];
  EXPECT_EQ(weights[0], 1.0);
  EXPECT_EQ(engine.tables.mixedWeights[MixedOddIndex(3)][10][0], 1.0);
  ReleaseFftTables();
  ASSERT_TRUE(InitFftTables());
  EXPECT_EQ(FftProcessEngine().plans.Find(FftKernelSet::kPortable, mixed),
            nullptr);
}

}  // namespace
