// The fault sweep over whole runs of Digitforge, in the test process: one
// helper that runs the start-up steps and the entry function with one fault
// armed, looks at everything the run left behind, and checks it against what
// the fault must lead to; and the loop that moves the fault over the calls of
// one kind, every one of them where a run makes a handful, the first, the last
// and a seeded sample where it makes thousands, once and from there on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fault_platform.h"
#include "tests/support/slot_faults.h"
#include "tests/support/test_env.h"

// What a fault hits: one kind of platform call, or requests for one kind of
// pool slot.
struct FaultTarget {
  bool isSlot = false;
  FaultCall call = FaultCall::kCount;
  SlotKind slotKind = SlotKind::kSmall;

  static FaultTarget Call(FaultCall call);
  static FaultTarget Slot(SlotKind slotKind);
  std::string Name() const;
};

enum class FaultMode : std::uint8_t {
  kOnce,         // the nth call fails
  kPersistent,   // every call from the nth on fails
  kShort,        // the nth transfer moves keepBytes and reports success
  kInterrupted,  // the nth transfer moves keepBytes, then fails
};

struct InjectedFault {
  FaultTarget target;
  FaultMode mode = FaultMode::kOnce;
  std::uint32_t nth = 1;
  std::uint32_t error = 0;      // the platform code the failing call leaves
  std::uint32_t keepBytes = 0;  // what a short or interrupted transfer moves
};
std::string Describe(const InjectedFault& fault);

// How a run is set up before its entry function starts.
struct RunSetup {
  // Large slots the test takes for the whole run (the topmost first), so
  // that the numbers the run makes beyond the rest live in files: reads,
  // reversals through files and whole-file copies then run.
  std::uint32_t largeSlotsHeld = 0;
};

// Where the run was when the first fault fired.
enum class RunPhase : std::uint8_t {
  kNone,         // no fault fired
  kLogOpening,   // opening the diagnostic log
  kPoolReserve,  // reserving the working-memory pool
  kEntry,        // the entry function: the computation and its records
};

struct LogShape {
  bool found = false;        // a log file exists
  bool inLogFolder = false;  // in log/ (else in the working directory)
  std::uint64_t bytes = 0;
  bool wellFormed = false;  // byte-order mark, whole records only
  std::vector<LogRecord> records;
};

// What one whole run did and left behind.
struct RunOutcome {
  int exitCode = -1;
  // Calls (or slot requests) of each target seen during start-up and in all.
  std::uint32_t callsAtStartUp[static_cast<int>(FaultCall::kCount)] = {};
  std::uint32_t calls[static_cast<int>(FaultCall::kCount)] = {};
  std::uint32_t slotRequests[kSlotKindCount] = {};
  std::uint32_t fired = 0;
  std::uint32_t tempFilesMade = 0;  // temporary digit files created
  RunPhase firedIn = RunPhase::kNone;
  bool firedOnLog = false;  // the first fault hit a write of the log itself
  // How many records the log held when the first fault fired (at start-up
  // or in the entry function); the record with this index is the first one
  // written after the fault.
  std::optional<std::size_t> recordsBeforeFault;
  LogShape log;
  // Everything in the working directory besides the log and its folder
  // ("log/..." for an entry of the log folder other than the log).
  std::vector<std::string> filesLeft;
  std::uint32_t slotsStillTaken = 0;  // besides the slots the test held
  bool workDirKept = true;

  std::uint32_t CallsOf(const FaultTarget& target) const;
};

// Runs the start-up steps (log, pool), the entry function and the shutdown
// in a scratch directory of its own with the fault armed (none when null).
RunOutcome RunWholeComputation(const RunSetup& setup,
                               const InjectedFault* fault);
// The same in a given directory, which must be current and empty.
RunOutcome RunWholeComputationIn(const ScratchDir& scratch,
                                 const RunSetup& setup,
                                 const InjectedFault* fault);
// What a run left in the directory, for a run that never came back (the
// child of a death test): the log and the other files only.
RunOutcome InspectRunDirectory(const ScratchDir& scratch);

// What a fault of one kind must lead to when it fires in the entry function.
struct FaultExpectation {
  // One of these messages is the first record written after the fault;
  // empty when the failure is not recorded (then nothing but the progress
  // records may follow it).
  std::vector<std::u16string> record;
  // The record's comCode is the fault's platform code (file creation, read,
  // write, delete); otherwise 0.
  bool recordCarriesCode = true;
  // The exit code of a run in which the fault fired.
  int exitCode = 0;
  // A failed delete leaves the one file it could not remove.
  bool leavesTheFileItCouldNotDelete = false;
};

// One sweep: a target, the way it fails and what that must lead to.
struct SweepPlan {
  std::string name;
  RunSetup setup;
  FaultTarget target;
  FaultMode mode = FaultMode::kOnce;
  std::uint32_t error = 0;
  std::uint32_t keepBytes = 0;
  FaultExpectation expect;
  // The calls the sweep may hit: those numbered firstIndex to lastIndex
  // (clipped to the run's calls), counted as in a fault-free run.
  std::uint32_t firstIndex = 1;
  std::uint32_t lastIndex = UINT32_MAX;
  // Where the range holds at most this many calls, every index is tried.
  std::uint32_t everyIndexUpTo = 12;
  // Otherwise the first, the last and this many seeded indices between.
  std::uint32_t sampledIndices = 6;
  // Also a persistent fault from each tried index (not for kPersistent).
  bool persistentToo = true;
  // The sweep fails when a fault-free run makes no call of the kind.
  bool mustBeCalled = true;
};

struct SweepFigures {
  std::uint32_t callsInRun = 0;   // in the fault-free run
  std::uint32_t runs = 0;         // runs with a fault armed
  std::uint32_t faultsFired = 0;  // runs in which the fault fired
};

// The fault-free run of a setup, made once and kept: its records and call
// counts are what the sweep's runs are measured against.
const RunOutcome& FaultFreeRun(const RunSetup& setup);

// Checks one run against the plan; failures name the fault.
void CheckRun(const SweepPlan& plan, const InjectedFault& fault,
              const RunOutcome& outcome);

// The indices a sweep tries among n calls, within the plan's range: all of
// them when the range holds at most plan.everyIndexUpTo, else its first, its
// last and plan.sampledIndices seeded ones between (the seed is the plan's
// name, so a failing index comes back every time).
std::vector<std::uint32_t> SweepIndices(const SweepPlan& plan, std::uint32_t n);

// Sweeps the plan's target over the indices of a fault-free run and checks
// every run; prints one line of figures.
SweepFigures RunSweep(const SweepPlan& plan);

// The records every run writes around the computation.
LogRecord EnterRecord();
LogRecord ExitRecord();
// Every message the program writes in an error record.
const std::vector<std::u16string>& DocumentedErrorMessages();
