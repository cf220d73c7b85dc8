// Positioned transfers of digit bytes between memory and a number's file,
// each logged when it fails or moves fewer bytes than asked: the record
// carries the platform's last-error code of the transfer.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// True when all `bytes` bytes at `offset` were read into `to`; otherwise
// "ReadFile() function fail" is logged.
[[nodiscard]] bool CheckedReadAt(PlatFile file, std::uint64_t offset, void* to,
                                 std::uint32_t bytes);

// True when all `bytes` bytes of `from` were written at `offset`; otherwise
// "WriteFile() function fail" is logged. *moved, when given, receives the
// bytes that did reach the file either way.
[[nodiscard]] bool CheckedWriteAt(PlatFile file, std::uint64_t offset,
                                  const void* from, std::uint32_t bytes,
                                  std::uint32_t* moved = nullptr);
