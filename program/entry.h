// The entry function of Digitforge and its exit codes.
#pragma once

#include <cstdint>

// The run finished (failures inside the computation are only logged).
inline constexpr std::int32_t kExitDone = 0;
// Memory was missing: the pool's arena, the transform buffers or the
// computation's output buffer.
inline constexpr std::int32_t kExitNoMemory = 3;

// Runs the whole workload once start-up is done and returns the exit code:
// "Enter" record; without the working pool (poolReady false: start-up could
// not reserve its arena) nothing more; else the transform tables, the pi
// computation, "Exit" record, the transform tables released. Its records
// name it "_tmain", the name readers of the log know it by.
[[nodiscard]] std::int32_t RunEntry(bool poolReady);
