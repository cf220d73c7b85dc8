// Whole runs with one fault armed, what they leave behind, and the sweep loop.
#include "tests/support/fault_sweep.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include "diagnostics/diag_log.h"
#include "program/entry.h"
#include "storage/work_pool.h"

namespace {

namespace fs = std::filesystem;

constexpr char kLogName[] = "Digitforge-3.log";  // the weekday is fixed to 3
constexpr std::int64_t kFixedCalendarSecond = 1700000000;

// What the fire hooks saw of the first fault of a run.
struct FirstFire {
  RunPhase phase = RunPhase::kNone;
  bool onLog = false;
  std::optional<std::uint64_t> logBytes;
};

RunPhase gPhase = RunPhase::kNone;
FirstFire gFirst;

void NoteFire(PlatFile file) {
  if (gFirst.phase != RunPhase::kNone) return;
  gFirst.phase = gPhase;
  const PlatFile log = DiagLogFile();
  gFirst.onLog = file != kInvalidFile && file == log;
  // The log's length now marks where the records written after the fault
  // begin. Asked of the backend directly, so that nothing is counted, and
  // with the last-error code kept for the program.
  const std::uint32_t code = PlatformNative().lastError();
  std::uint64_t bytes = 0;
  if (log != kInvalidFile && PlatformNative().fileSize(log, &bytes)) {
    gFirst.logBytes = bytes;
  }
  PlatformNative().setLastError(code);
}

void OnCallFire(FaultCall, PlatFile file) { NoteFire(file); }
void OnSlotFire(SlotKind) { NoteFire(kInvalidFile); }

void Arm(const InjectedFault& fault) {
  if (fault.target.isSlot) {
    SlotFailNth(fault.target.slotKind, fault.nth,
                fault.mode == FaultMode::kPersistent);
    return;
  }
  switch (fault.mode) {
    case FaultMode::kOnce:
    case FaultMode::kPersistent:
      FaultFailNth(fault.target.call, fault.nth, fault.error,
                   fault.mode == FaultMode::kPersistent);
      break;
    case FaultMode::kShort:
      FaultShortNth(fault.target.call, fault.nth, fault.keepBytes, fault.error);
      break;
    case FaultMode::kInterrupted:
      FaultInterruptNth(fault.target.call, fault.nth, fault.keepBytes,
                        fault.error);
      break;
  }
}

// Counter index of large slot j (1..20): the topmost slot is counter 49.
std::uint32_t LargeCounter(std::uint32_t j) {
  return kSmallSlotCount + kLargeSlotCount - j;
}

// Takes the topmost `held` large slots of the fresh pool, as a holder of them
// would, without counting the requests as the run's.
std::vector<Digit*> HoldLargeSlots(std::uint32_t held) {
  const SlotFaultsPaused paused;
  std::vector<Digit*> slots;
  for (std::uint32_t j = 1; j <= held && j <= kLargeSlotCount; ++j) {
    slots.push_back(AllocSlot(SlotKind::kLarge));
  }
  return slots;
}

// Slots still taken after the run besides the held ones (whose counters must
// be back at 1); the held ones are then given back.
std::uint32_t SlotsStillTaken(const std::vector<Digit*>& heldSlots) {
  const auto held = static_cast<std::uint32_t>(heldSlots.size());
  const WorkPool& pool = ViewWorkPool();
  std::uint32_t taken = 0;
  for (std::uint32_t i = 0; i < kSmallSlotCount + kLargeSlotCount; ++i) {
    const bool isHeld = i >= kSmallSlotCount && LargeCounter(1) - i < held;
    const std::uint8_t expected = isHeld ? 1 : 0;
    taken += pool.useCount[i] != expected;
  }
  for (Digit* slot : heldSlots) FreeSlot(slot, SlotKind::kLarge);
  return taken;
}

// Parses the bytes without letting a malformed record fail the test: a
// damaged log is an outcome to judge, not an error of the helper.
LogShape ShapeOf(const std::string& bytes, bool inLogFolder) {
  LogShape shape;
  shape.found = true;
  shape.inLogFolder = inLogFolder;
  shape.bytes = bytes.size();
  ::testing::TestPartResultArray complaints;
  bool bomOk = false;
  {
    ::testing::ScopedFakeTestPartResultReporter quiet(
        ::testing::ScopedFakeTestPartResultReporter::
            INTERCEPT_ONLY_CURRENT_THREAD,
        &complaints);
    shape.records = ParseLogBytes(bytes, &bomOk);
  }
  shape.wellFormed = bomOk && complaints.size() == 0;
  return shape;
}

// Records whole in the first `bytes` bytes of the log.
std::size_t RecordsWithin(const std::string& log, std::uint64_t bytes) {
  std::size_t records = 0;
  for (std::size_t i = 2; i + 1 < log.size() && i + 1 < bytes; i += 2) {
    records += log[i] == 0 && log[i + 1] == 0;
  }
  return records;
}

// Looks at the scratch directory after a run: the log and anything else.
// logBytesAtFault: the log's length when the first fault fired, if known.
void InspectDirectory(const ScratchDir& scratch,
                      std::optional<std::uint64_t> logBytesAtFault,
                      RunOutcome* outcome) {
  const fs::path root = scratch.path();
  std::string logBytes;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = fs::relative(it->path(), root).generic_string();
    const bool isLog =
        name == std::string("log/") + kLogName || name == std::string(kLogName);
    if (name == "log" && it->is_directory()) continue;
    if (isLog && !outcome->log.found) {
      logBytes = ReadWholeFile(it->path().string());
      outcome->log = ShapeOf(logBytes, name != kLogName);
      continue;
    }
    outcome->filesLeft.push_back(name);
  }
  std::sort(outcome->filesLeft.begin(), outcome->filesLeft.end());
  if (logBytesAtFault && outcome->log.found) {
    outcome->recordsBeforeFault = RecordsWithin(logBytes, *logBytesAtFault);
  }
}

bool IsTempDigitFileName(const std::string& name) {
  return name.size() == 12 && name.rfind("Temp", 0) == 0 &&
         name.substr(9) == ".by" &&
         std::all_of(name.begin() + 4, name.begin() + 9,
                     [](char c) { return c >= '0' && c <= '9'; });
}

bool IsSilent(const LogShape& log) {
  return !log.found || (log.bytes <= 2 && log.records.empty());
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// With DF_SWEEP_DUMP naming a file, one line per run is appended to it:
// the fault, the exit code, every record, the files left and the call counts,
// so that the outcomes of two builds can be compared run for run.
void DumpOutcome(const std::string& what, const RunOutcome& outcome) {
  const char* path = std::getenv("DF_SWEEP_DUMP");
  if (path == nullptr) return;
  std::string line = what + " | exit " + std::to_string(outcome.exitCode) +
                     " | fired " + std::to_string(outcome.fired) + " | made " +
                     std::to_string(outcome.tempFilesMade) + " | log";
  for (const LogRecord& record : outcome.log.records) {
    line += " [" + std::to_string(record.comCode) + "," +
            std::to_string(record.externalCode) + "," +
            std::string(record.message.begin(), record.message.end()) + "]";
  }
  line += " | left " + Join(outcome.filesLeft) + " | slots " +
          std::to_string(outcome.slotsStillTaken) + " | calls";
  for (std::uint32_t count : outcome.calls) line += " " + std::to_string(count);
  line += " | slot requests";
  for (std::uint32_t count : outcome.slotRequests) {
    line += " " + std::to_string(count);
  }
  line += '\n';
  // The whole line in one write to a file opened for appending, so that the
  // lines of tests running side by side do not interleave.
  if (std::FILE* file = std::fopen(path, "ab")) {
    static_cast<void>(std::setvbuf(file, nullptr, _IOFBF, line.size()));
    static_cast<void>(std::fwrite(line.data(), 1, line.size(), file));
    static_cast<void>(std::fclose(file));
  }
}

}  // namespace

FaultTarget FaultTarget::Call(FaultCall call) {
  FaultTarget target;
  target.call = call;
  return target;
}

FaultTarget FaultTarget::Slot(SlotKind slotKind) {
  FaultTarget target;
  target.isSlot = true;
  target.slotKind = slotKind;
  return target;
}

std::string FaultTarget::Name() const {
  if (isSlot) return slotKind == SlotKind::kSmall ? "smallslot" : "largeslot";
  return FaultCallName(call);
}

std::string Describe(const InjectedFault& fault) {
  static constexpr const char* kModes[] = {"once", "from there on", "short",
                                           "interrupted"};
  return fault.target.Name() + " #" + std::to_string(fault.nth) + " " +
         kModes[static_cast<int>(fault.mode)] + " (code " +
         std::to_string(fault.error) + ")";
}

std::uint32_t RunOutcome::CallsOf(const FaultTarget& target) const {
  if (target.isSlot) return slotRequests[static_cast<int>(target.slotKind)];
  return calls[static_cast<int>(target.call)];
}

RunOutcome RunWholeComputation(const RunSetup& setup,
                               const InjectedFault* fault) {
  ScratchDir scratch;
  return RunWholeComputationIn(scratch, setup, fault);
}

RunOutcome InspectRunDirectory(const ScratchDir& scratch) {
  RunOutcome outcome;
  InspectDirectory(scratch, std::nullopt, &outcome);
  return outcome;
}

RunOutcome RunWholeComputationIn(const ScratchDir& scratch,
                                 const RunSetup& setup,
                                 const InjectedFault* fault) {
  FaultReset();
  SlotFaultReset();
  RunOutcome outcome;
  gFirst = FirstFire{};
  PlatLocalTime wednesday{};
  wednesday.dayOfWeek = 3;
  FaultFixLocalTime(wednesday);
  // Joined with the system's own separator, at whose last place the program
  // cuts its folder from the path: on Windows a "/" would put every run's log
  // in one log folder beside the scratch directories.
  FaultFixProgramPath(ProgramPathIn(scratch));
  // One fixed clock second: temporary names are then tried in the same order
  // in every run, so the k-th call of a kind is the same call each time.
  FaultFixCalendarSeconds(kFixedCalendarSecond);
  FaultOnFire(OnCallFire);
  SlotFaultOnFire(OnSlotFire);
  if (fault != nullptr) Arm(*fault);

  // The start-up steps in their order, then the entry function.
  gPhase = RunPhase::kLogOpening;
  OpenDiagLog();
  gPhase = RunPhase::kPoolReserve;
  InitWorkPool();
  for (int k = 0; k < static_cast<int>(FaultCall::kCount); ++k) {
    outcome.callsAtStartUp[k] = FaultCalls(static_cast<FaultCall>(k));
  }
  const std::vector<Digit*> heldSlots =
      HoldLargeSlots(WorkPoolReady() ? setup.largeSlotsHeld : 0);
  gPhase = RunPhase::kEntry;
  outcome.exitCode = RunEntry(WorkPoolReady());
  gPhase = RunPhase::kNone;

  for (int k = 0; k < static_cast<int>(FaultCall::kCount); ++k) {
    outcome.calls[k] = FaultCalls(static_cast<FaultCall>(k));
  }
  for (int k = 0; k < kSlotKindCount; ++k) {
    const auto kind = static_cast<SlotKind>(k);
    outcome.slotRequests[k] = SlotRequests(kind);
    outcome.fired += SlotFaultsFired(kind);
  }
  outcome.fired += FaultsFired();
  outcome.tempFilesMade = FaultNewFilesMade();
  outcome.firedIn = gFirst.phase;
  outcome.firedOnLog = gFirst.onLog;
  outcome.slotsStillTaken = SlotsStillTaken(heldSlots);
  std::error_code error;
  outcome.workDirKept =
      fs::equivalent(fs::current_path(error), scratch.path(), error);
  StopFrame();
  FaultReset();
  SlotFaultReset();
  InspectDirectory(scratch, gFirst.logBytes, &outcome);
  return outcome;
}

const RunOutcome& FaultFreeRun(const RunSetup& setup) {
  static std::map<std::uint32_t, RunOutcome> runs;
  auto found = runs.find(setup.largeSlotsHeld);
  if (found == runs.end()) {
    found =
        runs.emplace(setup.largeSlotsHeld, RunWholeComputation(setup, nullptr))
            .first;
    const RunOutcome& run = found->second;
    DumpOutcome("fault-free, " + std::to_string(setup.largeSlotsHeld) +
                    " large slots held",
                run);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.log.wellFormed);
    EXPECT_TRUE(run.filesLeft.empty()) << Join(run.filesLeft);
    EXPECT_EQ(run.slotsStillTaken, 0u);
  }
  return found->second;
}

LogRecord EnterRecord() { return {0, 0, 0, u"Enter _tmain() function"}; }
LogRecord ExitRecord() { return {0, 0, 0, u"Exit _tmain() function"}; }

const std::vector<std::u16string>& DocumentedErrorMessages() {
  static const std::vector<std::u16string> messages = {
      u"LocalAlloc() function fail 0",
      u"LocalAlloc() function fail 1",
      u"LocalAlloc() function fail 2",
      u"CreateFile() function fail",
      u"Copy file fail 1",
      u"LocalAlloc() funcion fail 3",
      u"Copy file fail",
      u"ReadFile() function fail",
      u"WriteFile() function fail",
      u"DeleteFile() function fail",
      u"Error:Data overflow 1",
      u"LocalAlloc() function fail 3",
      u"Error:Data overflow 2",
      u"LocalAlloc() function fail",
      u"Error:FFT Size is too big in MulUseFFT",
  };
  return messages;
}

void CheckRun(const SweepPlan& plan, const InjectedFault& fault,
              const RunOutcome& outcome) {
  SCOPED_TRACE(plan.name + ": " + Describe(fault));
  const RunOutcome& clean = FaultFreeRun(plan.setup);
  const LogShape& log = outcome.log;

  EXPECT_TRUE(outcome.workDirKept)
      << "the run left the process in another directory";
  EXPECT_EQ(outcome.slotsStillTaken, 0u) << "slots were not given back";
  if (plan.expect.leavesTheFileItCouldNotDelete && outcome.fired > 0) {
    // Only the files whose deletion failed, in the working directory.
    EXPECT_LE(outcome.filesLeft.size(), outcome.fired);
    EXPECT_GE(outcome.filesLeft.size(), 1u);
    for (const std::string& name : outcome.filesLeft) {
      EXPECT_TRUE(IsTempDigitFileName(name)) << name;
    }
  } else {
    EXPECT_TRUE(outcome.filesLeft.empty())
        << "left behind: " << Join(outcome.filesLeft);
  }

  switch (outcome.firedIn) {
    case RunPhase::kNone:
      EXPECT_EQ(outcome.exitCode, clean.exitCode);
      EXPECT_EQ(log.records, clean.log.records);
      return;
    case RunPhase::kLogOpening:
      // The log cannot record its own failure: it is silent, or it opened
      // whole after all (in its folder or the working directory).
      EXPECT_EQ(outcome.exitCode, clean.exitCode);
      if (!IsSilent(log)) {
        EXPECT_TRUE(log.wellFormed)
            << "a log with records but damaged (" << log.bytes << " bytes)";
        EXPECT_EQ(log.records, clean.log.records);
      }
      return;
    case RunPhase::kPoolReserve:
      EXPECT_EQ(outcome.exitCode, 3);
      EXPECT_EQ(log.records, (std::vector<LogRecord>{
                                 ErrorRecord(u"LocalAlloc() function fail 0"),
                                 EnterRecord()}));
      return;
    case RunPhase::kEntry:
      break;
  }

  EXPECT_EQ(outcome.exitCode, plan.expect.exitCode);
  ASSERT_TRUE(log.found && log.inLogFolder) << "the log is not in log/";
  EXPECT_TRUE(log.wellFormed)
      << "the log is damaged (" << log.bytes << " bytes)";
  ASSERT_TRUE(outcome.recordsBeforeFault.has_value());
  const std::size_t before = *outcome.recordsBeforeFault;
  const std::vector<LogRecord>& all = clean.log.records;
  ASSERT_LE(before, all.size());
  // Up to the fault the run was the fault-free one.
  ASSERT_GE(log.records.size(), before);
  EXPECT_TRUE(std::equal(log.records.begin(), log.records.begin() + before,
                         all.begin()))
      << "records before the fault differ from the fault-free run";

  if (outcome.firedOnLog) {
    // The record being written is lost; from a persistent fault on, all are.
    std::vector<LogRecord> expected(all.begin(), all.begin() + before);
    if (fault.mode != FaultMode::kPersistent && before < all.size()) {
      expected.insert(expected.end(), all.begin() + before + 1, all.end());
    }
    EXPECT_EQ(log.records, expected);
    return;
  }

  ASSERT_FALSE(log.records.empty());
  EXPECT_EQ(log.records.front(), EnterRecord());
  EXPECT_EQ(log.records.back(), ExitRecord());
  const auto& documented = DocumentedErrorMessages();
  for (std::size_t i = 1; i + 1 < log.records.size(); ++i) {
    const LogRecord& record = log.records[i];
    EXPECT_TRUE(record.externalCode == 1 && record.apiCode == 0 &&
                std::find(documented.begin(), documented.end(),
                          record.message) != documented.end())
        << "not a record the program writes: "
        << ::testing::PrintToString(record);
  }
  if (plan.expect.record.empty()) {
    EXPECT_EQ(log.records, all) << "the failure must leave no record";
    return;
  }
  ASSERT_LT(before, log.records.size()) << "no record after the fault";
  const LogRecord& first = log.records[before];
  EXPECT_NE(std::find(plan.expect.record.begin(), plan.expect.record.end(),
                      first.message),
            plan.expect.record.end())
      << "the record after the fault: " << ::testing::PrintToString(first);
  EXPECT_EQ(first.comCode, plan.expect.recordCarriesCode ? fault.error : 0u)
      << ::testing::PrintToString(first);
}

std::vector<std::uint32_t> SweepIndices(const SweepPlan& plan,
                                        std::uint32_t n) {
  const std::uint32_t first = plan.firstIndex;
  const std::uint32_t last = std::min(plan.lastIndex, n);
  std::vector<std::uint32_t> indices;
  if (first > last) return indices;
  if (last - first + 1 <= plan.everyIndexUpTo) {
    for (std::uint32_t i = first; i <= last; ++i) indices.push_back(i);
    return indices;
  }
  std::set<std::uint32_t> chosen = {first, last};
  std::seed_seq seed(plan.name.begin(), plan.name.end());
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::uint32_t> between(first + 1, last - 1);
  const std::size_t wanted =
      std::min<std::size_t>(last - first + 1, plan.sampledIndices + 2);
  while (chosen.size() < wanted) chosen.insert(between(random));
  return {chosen.begin(), chosen.end()};
}

SweepFigures RunSweep(const SweepPlan& plan) {
  SweepFigures figures;
  const RunOutcome& clean = FaultFreeRun(plan.setup);
  figures.callsInRun = clean.CallsOf(plan.target);
  if (plan.mustBeCalled) {
    EXPECT_GT(figures.callsInRun, 0u)
        << plan.name << ": a fault-free run makes no such call";
  }
  for (std::uint32_t nth : SweepIndices(plan, figures.callsInRun)) {
    std::vector<FaultMode> modes = {plan.mode};
    if (plan.persistentToo && plan.mode == FaultMode::kOnce &&
        nth < figures.callsInRun) {
      modes.push_back(FaultMode::kPersistent);
    }
    for (FaultMode mode : modes) {
      const InjectedFault fault{plan.target, mode, nth, plan.error,
                                plan.keepBytes};
      const RunOutcome outcome = RunWholeComputation(plan.setup, &fault);
      DumpOutcome(plan.name + ": " + Describe(fault), outcome);
      ++figures.runs;
      figures.faultsFired += outcome.fired > 0;
      CheckRun(plan, fault, outcome);
    }
  }
  std::cout << "[ sweep    ] " << plan.name << ": " << figures.callsInRun
            << " calls in a fault-free run, " << figures.runs
            << " runs with a fault, " << figures.faultsFired << " fired\n";
  return figures;
}
