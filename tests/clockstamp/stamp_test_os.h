// What the Clockstamp tests need of the OS beyond tests/support/test_os.h:
// starting the built program with few file descriptors to spare.
#pragma once

#include <string>
#include <vector>

// Whether a program can be started with a limit on its open files.
bool CanLimitDescriptors();

// Runs the program file `path` in the current directory with nothing open but
// the three standard streams, at most `limit` descriptors open at once, and the
// extra environment entries ("NAME=value"); waits for it. Its exit code, or -1
// when it could not be started or did not end by itself. Possible only where
// CanLimitDescriptors() says so.
int RunProgramWithDescriptorLimit(const std::string& path,
                                  const std::vector<std::string>& environment,
                                  int limit);
