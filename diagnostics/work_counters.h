// Counters of the work a run does: how many square roots, divisions and long
// multiplications were asked for. The program reports them nowhere: they let a
// test in the same process check that a run did all of its fixed work. They
// cost one increment per operation and change nothing else.
#pragma once

#include <cstdint>

struct WorkCounters {
  std::uint32_t squareRoots = 0;
  std::uint32_t divisions = 0;
  std::uint32_t multiplications = 0;  // squares included
};

// One more operation of the kind, counted when it is called, whether or not
// its operands let it compute anything.
void CountSquareRoot() noexcept;
void CountDivision() noexcept;
void CountMultiplication() noexcept;

// The counts since the process started or since the last reset.
[[nodiscard]] WorkCounters ReadWorkCounters() noexcept;
void ResetWorkCounters() noexcept;
