// What every fuzz target needs around the code it drives: the fault-injecting
// platform, a scratch directory of its own as the working directory, and the
// diagnostic log and working-memory pool started in it (the log goes to
// <scratch>/log). Started once by the first call, stopped and removed at exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/digit.h"

// Starts everything once; later calls do nothing.
void StartFuzzFrame();

// Names of the temporary digit files in the scratch directory.
std::vector<std::string> FuzzTempFiles();

// Slots of the pool still taken, of either kind.
std::uint32_t FuzzSlotsTaken();

// Ends the process with a message when a check fails, so libFuzzer keeps the
// input that made it fail.
[[noreturn]] void FuzzFail(const std::string& what);
inline void FuzzCheck(bool holds, const char* what) {
  if (!holds) FuzzFail(what);
}

// The exact-value oracle on integer digit arrays (position 0 first, weights
// falling by ten from one position to the next, any magnitudes): brings them
// into digits 0..9 with floor carries from the last position and returns the
// carry out of position 0; *allZero tells whether every digit came out 0. So
// the array's value is exactly carry * 10^length when *allZero holds.
std::int64_t CarryOut(std::vector<std::int64_t> digits, bool* allZero);
