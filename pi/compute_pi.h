// The workload of Digitforge: pi by 14 Gauss-Legendre iterations on long
// numbers, from a = 1, b = sqrt(0.5), t = 0.25, p = 1:
//   a' = (a + b) / 2, b' = sqrt(b * a), t' = t - p * (a - a')^2, p' = 2p,
// and then pi ~ (a + b)^2 / (4t). The result has 9997 digits (0, 0, 0, 3 and
// 9993 fraction digits, the first 9982 of them those of pi). It is normalised,
// reversed into most-significant-first order and extended by 5001 zero
// digits, which moves it into a temporary file that is flushed to disk; then
// every number is released, which deletes that file. Nothing of the result is
// kept.
#pragma once

// True when the computation ran to its end (failures inside it are only
// logged); false when its output buffer could not be had and nothing was
// computed.
[[nodiscard]] bool ComputePi();
