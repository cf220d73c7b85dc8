// A fixture that runs each engine test once per kernel set of the build
// (instantiate it with KernelSetsOfThisBuild()): the frame is started, the
// tables built and the set chosen; a set the processor lacks is skipped.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fft_engine.h"
#include "engine/fft_engine_internal.h"
#include "tests/support/test_env.h"

// Every set this build has, from the engine's table of them.
inline std::vector<FftKernelSet> KernelSetsOfThisBuild() {
  std::vector<FftKernelSet> sets;
  for (const FftKernelSetEntry& entry : FftKernelSetTable()) {
    sets.push_back(entry.set);
  }
  return sets;
}

inline std::string KernelSetName(FftKernelSet set) {
  for (const FftKernelSetEntry& entry : FftKernelSetTable()) {
    if (entry.set == set) return entry.name;
  }
  return "Unknown";
}

class KernelSetTest : public FrameTest,
                      public testing::WithParamInterface<FftKernelSet> {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    if (!FftKernelSetSupported(GetParam())) {
      GTEST_SKIP() << KernelSetName(GetParam()) << " not available here";
    }
    ASSERT_TRUE(InitFftTables());
    ASSERT_EQ(FftUseKernelSet(GetParam()), GetParam());
  }
  void TearDown() override {
    ReleaseFftTables();
    FrameTest::TearDown();
  }
};

// Names each instance after its kernel set.
inline std::string KernelSetParamName(
    const testing::TestParamInfo<FftKernelSet>& info) {
  return KernelSetName(info.param);
}
