// The process-wide work counters.
#include "frame/work_counters.h"

constinit WorkCounters gWorkCounters;
