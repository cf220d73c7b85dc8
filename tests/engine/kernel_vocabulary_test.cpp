// The vector vocabulary of every kernel set and carry walk, checked inside
// its own unit with that unit's instruction-set flags: each primitive
// (shuffles, transposes, half joins and stores, digit lanes, Narrow, the
// turned stores...) against the values it must give.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "engine/fft_kernel_sets.h"

namespace {

std::string FaultOf(const char* (*vocabularyFault)()) {
  const char* fault = vocabularyFault();
  return fault == nullptr ? "" : fault;
}

// Every set and walk of the tables has its check, and each check whose set
// or walk the processor runs finds every primitive holding.
TEST(KernelVocabularyTest, EveryPrimitiveHoldsOnEveryKernelSet) {
  const auto checks = FftKernelSetVocabularyChecks();
  ASSERT_EQ(checks.size(), FftKernelSetTable().size());
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const FftKernelSetEntry& entry = FftKernelSetTable()[i];
    ASSERT_EQ(std::string(checks[i].name), entry.name);
    if (!entry.processorRuns()) continue;
    EXPECT_EQ(FaultOf(checks[i].fault), "") << entry.name;
  }
}

TEST(KernelVocabularyTest, EveryPrimitiveHoldsOnEveryCarryWalk) {
  const auto checks = FftCarryWalkVocabularyChecks();
  ASSERT_EQ(checks.size(), FftCarryWalkTable().size());
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const FftCarryWalkEntry& entry = FftCarryWalkTable()[i];
    ASSERT_EQ(std::string(checks[i].name), entry.name);
    if (!entry.processorRuns()) continue;
    EXPECT_EQ(FaultOf(checks[i].fault), "") << entry.name;
  }
}

}  // namespace
