// The program Digitforge: start-up as a static initialiser, then the entry
// function; its result is the process's exit code. Arguments are ignored.
// Nothing in start-up throws: running out of memory for a text ends the
// process on the spot.
#include "program/entry.h"
#include "program/startup.h"

namespace {
// Whether start-up left the run all it needs, kept for the entry function.
const bool gStartedWhole = StartUpProgram();
}  // namespace

int main() { return RunEntry(gStartedWhole); }
