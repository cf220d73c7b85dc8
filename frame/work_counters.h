// Counters of the work a run does: how many square roots, divisions and long
// multiplications ran, and the most large slots held at once. They cost a few
// increments per operation and change nothing; tests read them to prove that
// the work of a run is fixed.
#pragma once

#include <cstdint>

struct WorkCounters {
  std::uint32_t squareRoots = 0;
  std::uint32_t divisions = 0;
  std::uint32_t multiplications = 0;  // squares included
  std::uint32_t largeSlotsInUse = 0;
  std::uint32_t peakLargeSlotsInUse = 0;
};

extern WorkCounters gWorkCounters;
