// The rule of a fault seam: which call of a kind, counted from the moment the
// rule is armed, fails and how. Both seams use it: the fault-injecting
// platform (every kind of platform call) and the slot faults (the pool's
// small and large slot requests, which can only be refused).
#pragma once

#include <cstdint>

struct FaultRule {
  std::uint32_t failAt = 0;  // call number that fails; 0 = none
  bool persistent = false;   // every call from failAt on fails
  bool shortTransfer = false;
  bool interrupted = false;  // moves keepBytes, then fails with error
  std::uint32_t keepBytes = 0;
  std::uint32_t error = 0;

  // True when the call with this 1-based number falls under the rule.
  [[nodiscard]] bool Fires(std::uint32_t callNumber) const {
    if (failAt == 0) return false;
    return callNumber == failAt || (persistent && callNumber > failAt);
  }
};
