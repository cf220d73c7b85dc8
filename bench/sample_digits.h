// Operands for the benchmarks: signed digits -9..9 in a fixed, irregular
// pattern (xorshift), the same on every run and machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/digit.h"

inline std::vector<Digit> SampleDigits(std::size_t len, std::uint32_t seed) {
  std::vector<Digit> digits(len);
  std::uint32_t state = 2463534242u + seed;
  for (Digit& d : digits) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    d = static_cast<Digit>(static_cast<std::int32_t>(state % 19) - 9);
  }
  return digits;
}
