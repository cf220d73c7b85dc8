// Start-up and shutdown of Digitforge around its entry function.
//
// Start-up runs before the entry function, in this order: a silent end for
// the run-time's terminate, text storage (ready without a step of its own: it
// is the process heap), the diagnostic log, the working-memory pool. Each step
// registers its clean-up with the run-time's at-exit list, so after the entry
// function returns the pool's arena is given back first and the log is closed
// last.
#pragma once

// Runs the start-up steps. True when the working pool is ready, all the run
// needs of start-up; false when the pool's arena could not be reserved (logged
// as "LocalAlloc() function fail 0"), the one step whose failure ends the run.
// A log that cannot be opened is no such failure: the run goes on silently. It
// runs as a static initialiser, where nothing could catch an exception: one
// that escapes ends the process through the silent terminate.
[[nodiscard]] bool StartUpProgram() noexcept;

// From now on an exception that would end the process (an allocation of the
// run-time that failed) aborts it without printing anything: SIGABRT, as
// when memory for a text runs out.
void EndSilentlyOnTerminate();
