// The program Digitforge: start-up as a static initialiser, then the entry
// function; its result is the process's exit code. Arguments are ignored.
// Running out of memory for a text ends the process on the spot. Start-up
// can still throw (std::bad_alloc while the POSIX backend converts a file
// name); nothing could catch it in a static initialiser, so it ends the
// process through the silent terminate that start-up installs first.
#include "program/entry.h"
#include "program/startup.h"

namespace {
// Whether start-up left the working pool ready, kept for the entry function.
const bool gPoolReady = StartUpProgram();

// The product's name and version, for `strings` and what(1) to find in the
// program file (DF_VERSION comes from the project's version). Nothing reads
// it, so it is marked used to keep the compiler from dropping it.
[[gnu::used]] const char kVersionMark[] = "@(#)Digitforge " DF_VERSION;
}  // namespace

int main() { return RunEntry(gPoolReady); }
