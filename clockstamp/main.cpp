// Entry point of the Clockstamp program; all of its logic lives in
// RunClockstamp.
#include "clockstamp/clockstamp.h"

int main() { return RunClockstamp(); }
