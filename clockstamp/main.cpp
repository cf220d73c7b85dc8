// Entry point of the Clockstamp program; all of its logic lives in
// RunClockstamp.
#include "clockstamp/clockstamp.h"

namespace {
// The product's name and version, for `strings` and what(1) to find in the
// program file (CLOCKSTAMP_VERSION comes from the project's version). Nothing
// reads it, so it is marked used to keep the compiler from dropping it.
[[gnu::used]] const char kVersionMark[] = "@(#)Clockstamp " CLOCKSTAMP_VERSION;
}  // namespace

int main() { return RunClockstamp(); }
