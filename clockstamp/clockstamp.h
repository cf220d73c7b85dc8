// The Clockstamp program as a callable: writes the minute of the local time to
// "Clockstamp.txt" in the working directory.
#pragma once

// Runs the whole program once and returns its exit code, which is always 0: the
// caller learns the outcome from the file alone. The file ends as the minute in
// decimal ("0" to "59") as UTF-16LE units, with no byte-order mark, terminator
// or line end; or, when another process has it, the name is not a plain file,
// the local time or its zone cannot be read or the write fails, exactly as it
// was (a file that may be written but not read, whose failed write got part of
// the way, is left empty instead).
int RunClockstamp() noexcept;
