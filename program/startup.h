// Start-up and shutdown of Digitforge around its entry function.
//
// Start-up runs before the entry function, in this order: text storage (ready
// without a step of its own: it is the process heap), the diagnostic log, the
// working-memory pool. Each step registers its clean-up with the run-time's
// at-exit list, so after the entry function returns the pool's arena is given
// back first and the log is closed last.
#pragma once

void StartUpProgram();
