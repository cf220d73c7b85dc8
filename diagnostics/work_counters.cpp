// The process-wide work counters.
#include "diagnostics/work_counters.h"

constinit WorkCounters gWorkCounters;
