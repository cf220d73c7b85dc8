// The vector vocabulary of every kernel set and carry walk, checked inside
// its own unit with that unit's instruction-set flags: each primitive
// (shuffles, transposes, half joins and stores, digit lanes, Narrow, the
// turned stores...) against the values it must give.
#include <gtest/gtest.h>

#include <string>

#include "engine/fft_kernel_sets.h"

namespace {

std::string FaultOf(const char* (*vocabularyFault)()) {
  const char* fault = vocabularyFault();
  return fault == nullptr ? "" : fault;
}

TEST(KernelVocabularyTest, EveryPrimitiveHoldsOnEveryKernelSet) {
  for (const FftKernelSetEntry& entry : FftKernelSetTable()) {
    if (!entry.processorRuns()) continue;
    EXPECT_EQ(FaultOf(entry.vocabularyFault), "") << entry.name;
  }
}

TEST(KernelVocabularyTest, EveryPrimitiveHoldsOnEveryCarryWalk) {
  for (const FftCarryWalkEntry& entry : FftCarryWalkTable()) {
    if (!entry.processorRuns()) continue;
    EXPECT_EQ(FaultOf(entry.vocabularyFault), "") << entry.name;
  }
}

}  // namespace
