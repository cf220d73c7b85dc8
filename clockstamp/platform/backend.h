// What each OS backend of the Clockstamp platform layer provides beyond the
// public interface, and what the layer's common code provides to the backends.
// Included only by the layer's own sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "clockstamp/platform/clock_platform.h"

// The OS's own local-time query, free of any test override.
[[nodiscard]] bool ReadSystemLocalTime(LocalCalendarTime& now) noexcept;

// Whether the file whose handle reported `identity` may be stamped: a regular
// file with no second name (a second hard link could be someone else's file
// planted under the stamp's name). Applies the test filter, if one is set.
[[nodiscard]] bool MayStampFileWithIdentity(
    StampFileIdentity identity) noexcept;

// The system primitives each backend defines with its own calls and nothing
// more; stamp_contents.cpp builds ReplaceStampContents on them once for every
// system. Each acts on a held stamp file.
namespace stampsys {

// One transfer at `offset`, as the system makes it: it may move fewer bytes
// than asked. A read that succeeds and moves nothing has met the end of the
// file.
[[nodiscard]] bool ReadOnceAt(const StampFile& file, std::uint64_t offset,
                              std::span<std::uint8_t> into,
                              std::size_t& moved) noexcept;
[[nodiscard]] bool WriteOnceAt(const StampFile& file, std::uint64_t offset,
                               std::span<const std::uint8_t> bytes,
                               std::size_t& moved) noexcept;

[[nodiscard]] bool FileSize(const StampFile& file,
                            std::uint64_t& size) noexcept;
// Cuts or extends the file to `size` bytes.
[[nodiscard]] bool SetFileSize(const StampFile& file,
                               std::uint64_t size) noexcept;

}  // namespace stampsys
