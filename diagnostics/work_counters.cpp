// The process-wide work counters.
#include "diagnostics/work_counters.h"

namespace {
// Constant-initialised, so counts made during other files' dynamic initialisation are not wiped
// later.
constinit WorkCounters gWorkCounters;
}  // namespace

void CountSquareRoot() noexcept { ++gWorkCounters.squareRoots; }
void CountDivision() noexcept { ++gWorkCounters.divisions; }
void CountMultiplication() noexcept { ++gWorkCounters.multiplications; }

// Returns a copy: later counting leaves it unchanged, and unsigned differences between two copies
// survive one wrap past 4294967295.
WorkCounters ReadWorkCounters() noexcept { return gWorkCounters; }
void ResetWorkCounters() noexcept { gWorkCounters = WorkCounters{}; }
