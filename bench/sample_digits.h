// Operands for the benchmarks: signed digits -9..9 in a fixed, irregular
// pattern (xorshift), the same on every run and machine. Signed bytes, as
// both the long numbers and the engine hold their digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<std::int8_t> SampleDigits(std::size_t len,
                                             std::uint32_t seed) {
  std::vector<std::int8_t> digits(len);
  std::uint32_t state = 2463534242u + seed;
  for (std::int8_t& d : digits) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    d = static_cast<std::int8_t>(static_cast<std::int32_t>(state % 19) - 9);
  }
  return digits;
}
