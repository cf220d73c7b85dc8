// The systematic fault sweep over whole runs: every kind of platform call and
// both kinds of slot request fail once at every index where a run makes a
// handful of them, at the first, the last and a seeded sample where it makes
// thousands, and from each tried index on. Runs with most large slots taken
// first drive the file-heavy paths (reads, reversals and copies through
// files). After every run the helper checks the exit code, the record right
// after the fault, the log's shape, the files left, the slots given back and
// the working directory (support/fault_sweep.h).
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/fault_sweep.h"

namespace {

// Platform codes the faults leave; each record that carries a code must show
// the one its fault left.
constexpr std::uint32_t kAccessDenied = EACCES;
constexpr std::uint32_t kDiskFull = ENOSPC;
constexpr std::uint32_t kIoError = EIO;
constexpr std::uint32_t kInterrupted = EINTR;
constexpr std::uint32_t kNameTooLong = ENAMETOOLONG;
constexpr std::uint32_t kNoMemory = ENOMEM;
constexpr std::uint32_t kWouldBlock = EWOULDBLOCK;
constexpr std::uint32_t kTooManyLinks = EMLINK;
constexpr std::uint32_t kFileTooBig = EFBIG;

// Bytes a short or interrupted transfer moves: part of a digit block, part
// of a log record.
constexpr std::uint32_t kPartOfABlock = 37;
constexpr std::uint32_t kPartOfARecord = 10;

// The fault-free whole run, and runs in which the topmost large slots are
// taken: all twenty (every number lives in a file) or sixteen (numbers move
// between slots and files).
constexpr RunSetup kWholeRun{};
constexpr RunSetup kAllInFiles{.largeSlotsHeld = 20};
constexpr RunSetup kMostInFiles{.largeSlotsHeld = 16};

FaultExpectation Logged(std::u16string message, bool carriesCode = true) {
  return FaultExpectation{.record = {std::move(message)},
                          .recordCarriesCode = carriesCode};
}

SweepPlan Plan(std::string name, RunSetup setup, FaultTarget target,
               std::uint32_t error, FaultExpectation expect) {
  SweepPlan plan;
  plan.name = std::move(name);
  plan.setup = setup;
  plan.target = target;
  plan.error = error;
  plan.expect = std::move(expect);
  return plan;
}

SweepPlan Partial(SweepPlan plan, FaultMode mode, std::uint32_t keepBytes,
                  std::uint32_t error) {
  plan.name += mode == FaultMode::kShort ? " short" : " interrupted";
  plan.mode = mode;
  plan.keepBytes = keepBytes;
  plan.error = error;
  return plan;
}

// File-heavy runs take about a tenth of a second: sample them more densely
// than whole runs that take seconds.
SweepPlan Dense(SweepPlan plan, std::uint32_t samples) {
  plan.sampledIndices = samples;
  return plan;
}

void Sweep(const std::vector<SweepPlan>& plans) {
  for (const SweepPlan& plan : plans) RunSweep(plan);
}

const FaultTarget kOpen = FaultTarget::Call(FaultCall::kOpenFile);
const FaultTarget kReadAt = FaultTarget::Call(FaultCall::kReadAt);
const FaultTarget kWriteAt = FaultTarget::Call(FaultCall::kWriteAt);
const FaultTarget kLogWrite = FaultTarget::Call(FaultCall::kWrite);
const FaultTarget kCopy = FaultTarget::Call(FaultCall::kCopyFileData);
const FaultTarget kCopyReads = FaultTarget::Call(FaultCall::kCopyReadAt);
const FaultTarget kCopyWrites = FaultTarget::Call(FaultCall::kCopyWriteAt);
const FaultTarget kCopyCuts = FaultTarget::Call(FaultCall::kCopySetFileSize);
const FaultTarget kDelete = FaultTarget::Call(FaultCall::kDeleteFile);
const FaultTarget kSmallSlots = FaultTarget::Slot(SlotKind::kSmall);
const FaultTarget kLargeSlots = FaultTarget::Slot(SlotKind::kLarge);

const FaultExpectation kCreateLogged = Logged(u"CreateFile() function fail");
const FaultExpectation kReadLogged = Logged(u"ReadFile() function fail");
const FaultExpectation kWriteLogged = Logged(u"WriteFile() function fail");
const FaultExpectation kDeleteLogged{.record = {u"DeleteFile() function fail"},
                                     .leavesTheFileItCouldNotDelete = true};
const FaultExpectation kCopyLogged{
    .record = {u"Copy file fail", u"Copy file fail 1"},
    .recordCarriesCode = false};
const FaultExpectation kSmallSlotLogged =
    Logged(u"LocalAlloc() function fail 1", false);
const FaultExpectation kLargeSlotLogged =
    Logged(u"LocalAlloc() function fail 2", false);
// Calls made only while the log opens: their expectation is the log's own
// (silent, or whole after all) and never reached in the entry function.
const FaultExpectation kOnlyAtStartUp{};

TEST(FaultSweep, DigitFilesOfAWholeRun) {
  const SweepPlan writes =
      Plan("writeat", kWholeRun, kWriteAt, kDiskFull, kWriteLogged);
  Sweep({
      Plan("openfile", kWholeRun, kOpen, kAccessDenied, kCreateLogged),
      writes,
      Partial(writes, FaultMode::kShort, kPartOfABlock, kDiskFull),
      Partial(writes, FaultMode::kInterrupted, kPartOfABlock, kInterrupted),
      // The result's file is flushed right before it is deleted; a failed
      // flush is not recorded.
      Plan("flush", kWholeRun, FaultTarget::Call(FaultCall::kFlush), kIoError,
           FaultExpectation{}),
  });
}

TEST(FaultSweep, MemoryOfAWholeRun) {
  // The arena at start-up, the five transform buffers, the output buffer:
  // each ends the run with code 3.
  Sweep({Plan("localalloc", kWholeRun,
              FaultTarget::Call(FaultCall::kLocalAlloc), kNoMemory,
              FaultExpectation{.record = {u"Exit _tmain() function"},
                               .recordCarriesCode = false,
                               .exitCode = 3})});
}

TEST(FaultSweep, SlotRequestsOfAWholeRun) {
  ASSERT_TRUE(SlotFaultsAvailable());
  SweepPlan small =
      Plan("smallslot", kWholeRun, kSmallSlots, 0, kSmallSlotLogged);
  SweepPlan large =
      Plan("largeslot", kWholeRun, kLargeSlots, 0, kLargeSlotLogged);
  small.sampledIndices = large.sampledIndices = 4;
  Sweep({small, large});
}

// File-heavy runs make thousands of file calls each, so they are spread over
// three tests, which run side by side. Every number in a file: every kind
// densely.
const std::string kAll = " (all in files)";

TEST(FaultSweep, FileHeavyRunsReadsAndWrites) {
  ASSERT_TRUE(SlotFaultsAvailable());
  const SweepPlan reads = Dense(
      Plan("readat" + kAll, kAllInFiles, kReadAt, kIoError, kReadLogged), 10);
  const SweepPlan writes = Dense(
      Plan("writeat" + kAll, kAllInFiles, kWriteAt, kDiskFull, kWriteLogged),
      10);
  Sweep({
      reads,
      Partial(reads, FaultMode::kShort, kPartOfABlock, kIoError),
      Partial(reads, FaultMode::kInterrupted, kPartOfABlock, kInterrupted),
      writes,
      Partial(writes, FaultMode::kShort, kPartOfABlock, kDiskFull),
      Partial(writes, FaultMode::kInterrupted, kPartOfABlock, kInterrupted),
  });
}

TEST(FaultSweep, FileHeavyRunsOpensCopiesAndSlots) {
  ASSERT_TRUE(SlotFaultsAvailable());
  Sweep({
      Dense(Plan("openfile" + kAll, kAllInFiles, kOpen, kAccessDenied,
                 kCreateLogged),
            10),
      Dense(Plan("copy" + kAll, kAllInFiles, kCopy, kDiskFull, kCopyLogged),
            10),
      // A copy that fails part-way, after its first byte or at its closing
      // cut, is logged as any failed copy.
      Dense(Plan("copyread" + kAll, kAllInFiles, kCopyReads, kIoError,
                 kCopyLogged),
            10),
      Partial(Dense(Plan("copywrite" + kAll, kAllInFiles, kCopyWrites,
                         kDiskFull, kCopyLogged),
                    10),
              FaultMode::kInterrupted, kPartOfABlock, kInterrupted),
      Dense(
          Plan("copycut" + kAll, kAllInFiles, kCopyCuts, kIoError, kCopyLogged),
          10),
      Dense(Plan("smallslot" + kAll, kAllInFiles, kSmallSlots, 0,
                 kSmallSlotLogged),
            10),
  });
}

TEST(FaultSweep, FileHeavyRunsMostInFiles) {
  ASSERT_TRUE(SlotFaultsAvailable());
  // Numbers moving between the last free slots and files: the calls that
  // move digits between the two.
  const std::string most = " (most in files)";
  Sweep({
      Dense(Plan("openfile" + most, kMostInFiles, kOpen, kAccessDenied,
                 kCreateLogged),
            6),
      Dense(Plan("readat" + most, kMostInFiles, kReadAt, kIoError, kReadLogged),
            6),
      Dense(Plan("writeat" + most, kMostInFiles, kWriteAt, kDiskFull,
                 kWriteLogged),
            6),
      Dense(Plan("copy" + most, kMostInFiles, kCopy, kDiskFull, kCopyLogged),
            6),
      Dense(Plan("largeslot" + most, kMostInFiles, kLargeSlots, 0,
                 kLargeSlotLogged),
            10),
  });
}

// Write #1 of the log is its byte-order mark (swept with the log's opening
// below); every later one is a record, lost alone when its write fails.
SweepPlan LogRecordWrites() {
  SweepPlan plan =
      Plan("write (records)", kWholeRun, kLogWrite, kDiskFull, kOnlyAtStartUp);
  plan.firstIndex = 2;
  return plan;
}

TEST(FaultSweep, LogRecordWrites) { Sweep({LogRecordWrites()}); }

TEST(FaultSweep, LogOpeningCalls) {
  SweepPlan seek =
      Plan("seek", kWholeRun, FaultTarget::Call(FaultCall::kSeekToEnd),
           kIoError, kOnlyAtStartUp);
  // The log is always emptied at start, so there is no end to seek to.
  seek.mustBeCalled = false;
  Sweep({
      Plan("mkdir", kWholeRun, FaultTarget::Call(FaultCall::kCreateDirectory),
           kAccessDenied, kOnlyAtStartUp),
      Plan("programpath", kWholeRun,
           FaultTarget::Call(FaultCall::kGetProgramPath), kNameTooLong,
           kOnlyAtStartUp),
      seek,
  });
}

// The log is opened by its path, held exclusively, checked to be a sole regular
// file and emptied; any failure among these leaves the run silent, never a log
// without its mark.
TEST(FaultSweep, LogOpeningHoldAndCheck) {
  SweepPlan mark =
      Plan("write (mark)", kWholeRun, kLogWrite, kDiskFull, kOnlyAtStartUp);
  mark.lastIndex = 1;
  std::vector<SweepPlan> plans = {mark};
  const std::pair<FaultCall, std::uint32_t> calls[] = {
      {FaultCall::kFileSize, kIoError},
      {FaultCall::kHoldExclusive, kWouldBlock},
      {FaultCall::kIsSoleRegularFile, kTooManyLinks},
      {FaultCall::kSetFileSize, kFileTooBig},
  };
  for (const auto& [call, error] : calls) {
    SweepPlan plan = Plan(FaultCallName(call), kWholeRun,
                          FaultTarget::Call(call), error, kOnlyAtStartUp);
    const bool mayBeGone = call == FaultCall::kFileSize;
    plan.mustBeCalled = !mayBeGone;
    plans.push_back(plan);
  }
  Sweep(plans);
}

// A failed delete is logged with the platform's code and leaves its one
// file; a run that finds every name taken logs the code of the last clash.
TEST(FaultSweep, DeletesAndTakenNames) {
  const std::uint32_t kNameTaken = EEXIST;
  std::vector<SweepPlan> plans;
  for (const RunSetup& setup : {kWholeRun, kAllInFiles}) {
    const std::string where =
        setup.largeSlotsHeld == 0 ? "" : " (all in files)";
    plans.push_back(Dense(
        Plan("delete" + where, setup, kDelete, kAccessDenied, kDeleteLogged),
        10));
    // Every name from the nth on is taken: from #1 on, the log's own
    // creation fails too, and the run is silent.
    SweepPlan taken = Dense(Plan("openfile names taken" + where, setup, kOpen,
                                 kNameTaken, kCreateLogged),
                            10);
    taken.mode = FaultMode::kPersistent;
    plans.push_back(taken);
  }
  Sweep(plans);
}

// A record whose write stops part-way is lost alone: the log is cut back to
// the end of the last whole record, so every later record reads as itself.
TEST(FaultSweep, PartlyWrittenLogRecordsLeaveTheLogWhole) {
  Sweep({
      Partial(LogRecordWrites(), FaultMode::kShort, kPartOfARecord, kDiskFull),
      Partial(LogRecordWrites(), FaultMode::kInterrupted, kPartOfARecord,
              kInterrupted),
  });
}

// Running out of memory for a text is the one fatal end: the process stops at
// once, at start-up (before the log is open) as much as in the computation.
// Each death leaves a log of whole records, or none.
TEST(FaultSweepDeathTest, TextMemoryEndsTheRunAbnormally) {
  const FaultTarget heap = FaultTarget::Call(FaultCall::kHeapAlloc);
  SweepPlan plan = Plan("heapalloc", kWholeRun, heap, kNoMemory, {});
  plan.everyIndexUpTo = 6;
  plan.sampledIndices = 3;
  const std::uint32_t calls = FaultFreeRun(kWholeRun).CallsOf(heap);
  ASSERT_GT(calls, 0u);
  std::uint32_t runs = 0;
  std::uint32_t logsLeft = 0;
  for (std::uint32_t nth : SweepIndices(plan, calls)) {
    const InjectedFault fault{heap, FaultMode::kOnce, nth, kNoMemory};
    SCOPED_TRACE(Describe(fault));
    ScratchDir scratch;
    EXPECT_DEATH(RunWholeComputationIn(scratch, kWholeRun, &fault), "");
    const RunOutcome left = InspectRunDirectory(scratch);
    if (left.log.found && left.log.bytes > 2) {
      EXPECT_TRUE(left.log.wellFormed) << "a record was cut off";
      ++logsLeft;
    }
    ++runs;
  }
  // The deaths after the log opened leave records: none at all means the
  // dying runs were not looked at where they ran.
  EXPECT_GT(logsLeft, 0u) << "no dying run left a log in its directory";
  std::cout << "[ sweep    ] heapalloc: " << calls
            << " calls in a fault-free run, " << runs << " runs ended, "
            << logsLeft << " left a log\n";
}

// The same rules reach the test-only program variant through DF_FAULTS: with
// no large slot ever, the whole program still ends normally, logs the missing
// slots and leaves no digit file.
TEST(FaultSweep, TheProgramVariantMeetsSlotRulesToo) {
  ScratchDir scratch;
  EXPECT_EQ(
      RunProgramCopy(DIGITFORGE_VARIANT_EXE, {"DF_FAULTS=largeslot:1:0:p"}), 0);
  bool found = false, bomOk = false;
  const std::vector<LogRecord> records = ReadProgramLog(&found, &bomOk);
  ASSERT_TRUE(found && bomOk);
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records.front(), EnterRecord());
  EXPECT_EQ(records[1], ErrorRecord(u"LocalAlloc() function fail 2"));
  EXPECT_EQ(records.back(), ExitRecord());
  EXPECT_TRUE(TempDigitFiles().empty());
}

}  // namespace
