// The whole computation, run once in this process and watched through its
// test seams: the result at the moment it is flushed, the start root, the
// fixed amount of work, and a clean end.
#include <gtest/gtest.h>

#include <memory>

#include "fft/fft_engine.h"
#include "frame/entry.h"
#include "frame/work_counters.h"
#include "pi/compute_pi.h"
#include "tests/support/digit_numbers.h"
#include "tests/support/test_env.h"

namespace {

// What the run showed, captured once for every test of the suite.
struct PiRun {
  std::int32_t code = -1;
  Positions startRoot;             // b after its start value, as stored
  std::string flushedFile;         // the result's file when it was flushed
  LongNumber resultBeforeRelease;  // a copy of the record's fields
  WorkCounters counters;
  std::vector<LogRecord> records;
  std::vector<std::string> leftFiles;
  std::uint32_t slotsLeft = 0;
};

PiRun* gRun = nullptr;

void CaptureStartRoot(const LongNumber& b) { gRun->startRoot = DigitsOf(b); }

void CaptureFlushedFile(PlatFile file) {
  std::uint64_t size = 0;
  PlatFileSize(file, &size);
  std::string bytes(size, '\0');
  std::uint32_t moved = 0;
  PlatReadAt(file, 0, bytes.data(), static_cast<std::uint32_t>(size), &moved);
  bytes.resize(moved);
  gRun->flushedFile = bytes;
}

void CaptureResult(const LongNumber& a) {
  gRun->resultBeforeRelease.count = a.count;
  gRun->resultBeforeRelease.order = a.order;
  gRun->resultBeforeRelease.inSlot = a.inSlot;
}

class ComputePiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gRun = new PiRun;
    FaultReset();
    auto scratch = std::make_unique<ScratchDir>();
    StartFrame(*scratch);
    gWorkCounters = WorkCounters{};
    gPiObserver.afterStartRoot = CaptureStartRoot;
    gPiObserver.beforeBufferRelease = CaptureResult;
    FaultOnFlush(CaptureFlushedFile);

    if (InitFftTables() == 0) gRun->code = ComputePi();
    ReleaseTransformBuffers();

    gPiObserver = PiObserver{};
    gRun->counters = gWorkCounters;
    gRun->leftFiles = TempDigitFiles();
    for (std::uint8_t count : gWorkPool.useCount) gRun->slotsLeft += count;
    StopFrame();
    gRun->records = FrameLogRecords(*scratch);
    FaultReset();
  }
  static void TearDownTestSuite() {
    delete gRun;
    gRun = nullptr;
  }
};

TEST_F(ComputePiTest, RunsToItsEndWithoutARecordOrALeftover) {
  EXPECT_EQ(gRun->code, 0);
  EXPECT_TRUE(gRun->records.empty());
  EXPECT_TRUE(gRun->leftFiles.empty());
  EXPECT_EQ(gRun->slotsLeft, 0u);
}

TEST_F(ComputePiTest, TheFlushedFileHoldsPiMostSignificantFirstThenZeros) {
  const std::string& bytes = gRun->flushedFile;
  ASSERT_EQ(bytes.size(), 14998u);
  const Positions head = {0, 0, 0, 3, 1, 4, 1, 5, 9, 2, 6, 5};
  for (std::size_t k = 0; k < head.size(); ++k) {
    EXPECT_EQ(bytes[k], head[k]) << "position " << k;
  }
  for (std::size_t k = 0; k < 9997; ++k) {
    ASSERT_GE(bytes[k], 0) << k;
    ASSERT_LE(bytes[k], 9) << k;
  }
  for (std::size_t k = 9997; k < bytes.size(); ++k) {
    ASSERT_EQ(bytes[k], 0) << "appended zero " << k;
  }
  const Positions known = KnownFractionDigits("pi.txt");
  std::size_t right = 0;
  while (right < known.size() && 4 + right < 9997 &&
         bytes[4 + right] == known[right]) {
    ++right;
  }
  std::cout << "[ pi ] " << right << " right fraction digits of 9993\n";
  EXPECT_GE(right, 9982u);
}

TEST_F(ComputePiTest, TheResultIsSpilledMostSignificantFirst) {
  EXPECT_EQ(gRun->resultBeforeRelease.count, 14998u);
  EXPECT_EQ(gRun->resultBeforeRelease.order, 1);
  EXPECT_EQ(gRun->resultBeforeRelease.inSlot, 0);
}

TEST_F(ComputePiTest, TheStartRootIsTheRootOfOneHalf) {
  ASSERT_EQ(gRun->startRoot.size(), 10000u);
  const Positions digits = NormalizedDigits(gRun->startRoot);
  const Positions known = KnownFractionDigits("sqrt-half.txt");
  std::size_t right = 0;
  while (right < known.size() && digits[4 + right] == known[right]) ++right;
  EXPECT_GE(right, 9989u);
}

TEST_F(ComputePiTest, TheWorkIsFixed) {
  std::cout << "[ pi ] at most " << gRun->counters.peakLargeSlotsInUse
            << " large slots taken at once\n";
  EXPECT_EQ(gRun->counters.squareRoots, 15u);
  EXPECT_EQ(gRun->counters.divisions, 226u);
  EXPECT_EQ(gRun->counters.multiplications, 7049u);
  EXPECT_LE(gRun->counters.peakLargeSlotsInUse, 12u);
}

}  // namespace
