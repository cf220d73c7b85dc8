// The Clockstamp program as a callable: writes the minute of the local time to
// "Clockstamp.txt" in the working directory.
#pragma once

namespace clockstamp {

// Runs the whole program once and returns its exit code, which is always 0: the
// caller learns the outcome from the file alone. The file ends as the minute in
// decimal ("0" to "59") as UTF-16LE units, with no byte-order mark, terminator
// or line end; or, when another process has it, the name is not a plain file
// or the write fails, exactly as it was.
int RunClockstamp() noexcept;

}  // namespace clockstamp
