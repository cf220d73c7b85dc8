// The process-wide work counters.
#include "frame/log/work_counters.h"

constinit WorkCounters gWorkCounters;
