// Counters of the work a run does: how many square roots, divisions and long
// multiplications ran. The work of a run is fixed, and these make that
// visible (a suite or a test can check that a run did all of it); they cost
// one increment per operation and change nothing else.
#pragma once

#include <cstdint>

struct WorkCounters {
  std::uint32_t squareRoots = 0;
  std::uint32_t divisions = 0;
  std::uint32_t multiplications = 0;  // squares included
};

extern WorkCounters gWorkCounters;
