// Start-up and shutdown of Digitforge around its entry function.
//
// Start-up runs before the entry function, in this order: a silent end for
// the run-time's terminate, text storage (ready without a step of its own: it
// is the process heap), the diagnostic log, the working-memory pool. Each step
// registers its clean-up with the run-time's at-exit list, so after the entry
// function returns the pool's arena is given back first and the log is closed
// last.
#pragma once

void StartUpProgram();

// From now on an exception that would end the process (an allocation of the
// run-time that failed) aborts it without printing anything: SIGABRT, as
// when memory for a text runs out.
void EndSilentlyOnTerminate();
