// The long-number record: one decimal number held as one signed digit per
// byte, in a large slot of the pool while it fits, else in a temporary file
// "TempNNNNN.by" of its own in the working directory.
//
// Positions: position 0 is the most significant digit, position 3 the units
// digit; position p has the weight 10^(3-p) in every number. With order 0 the
// digit at position p is stored byte count-1-p (least significant first, the
// order all arithmetic works in); with order 1 it is stored byte p.
//
// States: in slot (hasSlot 1, inSlot 1, digits in slot); spilled (hasSlot 1,
// inSlot 0, digits in file; slot still held, or null after a clone); without
// slot (hasSlot 0, inSlot 0, the file is made when the first digits arrive).
#pragma once

#include <cstdint>

#include "diagnostics/text16.h"
#include "platform/platform.h"
#include "storage/work_pool.h"

// The most digits a number keeps in its large slot.
inline constexpr std::uint32_t kSlotCapacity = kLargeSlotBytes;

// A long number owns its slot hold and its file: it gives them back when it
// ends (see ReleaseNumber). It cannot be copied, since two records would then
// give back the same slot hold and delete the same file; CloneNumber and
// AssignNumber copy the digits. A move hands slot and file on and leaves the
// source empty, without slot or file.
struct LongNumber {
  std::uint8_t hasSlot = 0;
  std::uint8_t inSlot = 0;
  std::uint8_t order = 0;
  Text16 fileName;
  Digit* slot = nullptr;
  std::uint32_t capacity = 0;
  std::uint32_t count = 0;
  PlatFile file = kInvalidFile;

  LongNumber() = default;
  LongNumber(const LongNumber&) = delete;
  LongNumber& operator=(const LongNumber&) = delete;
  LongNumber(LongNumber&& other) noexcept;
  // Releases this number's own slot and file first.
  LongNumber& operator=(LongNumber&& other) noexcept;
  ~LongNumber();
};

// A new empty number: in its own large slot, or without slot when none is free.
[[nodiscard]] LongNumber CreateNumber();
// A new record with the same digits: it shares a slot that holds the digits,
// or gets its own copy of the file.
[[nodiscard]] LongNumber CloneNumber(const LongNumber& source);
// Copies the source's digits into the destination, which keeps its own slot
// and file where it has them. When the source's digits are in its slot and no
// large slot is free for a destination without one, the destination holds the
// digits in its file instead, as a number without slot (logged). Every failure
// is logged; the destination holds what could be copied.
void AssignNumber(LongNumber& destination, const LongNumber& source);
// Ends the number's life early; a number's end does the same. Its slot goes
// back, its file is closed and deleted (a failed delete is logged and leaves
// the file on disk). The record is left empty, without slot or file, so a
// repeated release gives back nothing.
void ReleaseNumber(LongNumber& number) noexcept;
