// Decimal text as UTF-16 code units, and those units as little-endian bytes.
// Built here rather than with the wide-character printf family because wchar_t
// is not 16-bit everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Writes `value` in decimal, as "%ld" does (a '-' for negatives, no leading
// zeros), followed by a terminating zero unit. Returns the number of units
// before the terminator, or -1 when the text and its terminator do not fit in
// `out` (out then holds an empty text, if it has room).
[[nodiscard]] int FormatLongUtf16(long value, std::span<char16_t> out) noexcept;

// Writes each unit as two bytes, low byte first. Returns the number of bytes
// written: twice the number of units, or 0 (nothing written) when `out` is too
// small.
[[nodiscard]] std::size_t EncodeUtf16Le(std::span<const char16_t> units,
                                        std::span<std::uint8_t> out) noexcept;
