// The whole computation, run once in this process and watched from outside:
// the result file at the moment it is flushed (through the platform), the
// fixed amount of work, the pool's high-water mark, and a clean end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "diagnostics/work_counters.h"
#include "engine/fft_engine.h"
#include "pi/compute_pi.h"
#include "tests/support/digit_numbers.h"
#include "tests/support/fault_platform.h"
#include "tests/support/test_env.h"

namespace {

// What the run showed, captured once for every test of the suite.
struct PiRun {
  bool ran = false;
  std::string flushedFile;  // the result's file when it was flushed
  // The temporary digit files present at that moment.
  std::vector<std::string> filesAtFlush;
  WorkCounters counters;
  std::uint8_t peakLargeSlots = 0;
  std::uint32_t tempFilesMade = 0;
  std::vector<LogRecord> records;
  std::vector<std::string> leftFiles;
  std::uint32_t slotsLeft = 0;
};

PiRun* gRun = nullptr;

void CaptureFlushedFile(PlatFile file) {
  gRun->flushedFile = ContentOfOpenFile(file);
  gRun->filesAtFlush = TempDigitFiles();
}

class ComputePiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gRun = new PiRun;
    FaultReset();
    auto scratch = std::make_unique<ScratchDir>();
    StartFrame(*scratch);
    ResetWorkCounters();
    FaultOnFlush(CaptureFlushedFile);

    if (InitFftTables()) gRun->ran = ComputePi();
    ReleaseFftTables();

    gRun->counters = ReadWorkCounters();
    gRun->peakLargeSlots = ViewWorkPool().peakLargeSlotsTaken;
    gRun->tempFilesMade = FaultNewFilesMade();
    gRun->leftFiles = TempDigitFiles();
    for (std::uint8_t count : ViewWorkPool().useCount) gRun->slotsLeft += count;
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
  EXPECT_TRUE(gRun->ran);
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

// The one file flushed is the result's own temporary file: the 9997 digits
// and the zeros appended to them no longer fit a slot.
TEST_F(ComputePiTest, TheResultIsSpilledIntoItsTemporaryFile) {
  EXPECT_EQ(gRun->filesAtFlush.size(), 1u);
  EXPECT_EQ(gRun->flushedFile.size(), 14998u);
}

// With DF_RESULT_FILE set, the flushed result is also written to that file,
// so that the results of two builds (two systems, two compilers) can be
// compared byte for byte.
TEST_F(ComputePiTest, TheFlushedFileCanBeKeptForComparison) {
  const char* keep = std::getenv("DF_RESULT_FILE");
  if (keep == nullptr) GTEST_SKIP() << "DF_RESULT_FILE is not set";
  std::ofstream out(keep, std::ios::binary | std::ios::trunc);
  out.write(gRun->flushedFile.data(),
            static_cast<std::streamsize>(gRun->flushedFile.size()));
  out.close();
  EXPECT_TRUE(out) << "cannot write " << keep;
}

TEST_F(ComputePiTest, TheWorkIsFixed) {
  std::cout << "[ pi ] at most " << int{gRun->peakLargeSlots}
            << " large slots taken at once, " << gRun->tempFilesMade
            << " temporary files made\n";
  EXPECT_EQ(gRun->counters.squareRoots, 15u);
  EXPECT_EQ(gRun->counters.divisions, 226u);
  EXPECT_EQ(gRun->counters.multiplications, 7049u);
  // Which numbers hold slots at once decides which ones spill into files,
  // and the spills decide what a failing disk can hit: both are fixed too.
  EXPECT_EQ(gRun->peakLargeSlots, 12u);
  EXPECT_EQ(gRun->tempFilesMade, 1u);
}

}  // namespace
