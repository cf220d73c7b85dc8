// The long-number record: one decimal number held as one signed digit per
// byte, in a large slot of the pool while it fits, else in a temporary file
// "TempNNNNN.by" of its own in the working directory.
//
// Positions: position 0 is the most significant digit, position 3 the units
// digit; position p has the weight 10^(3-p) in every number. In working order
// the digit at position p is stored byte count-1-p (least significant first,
// the order all arithmetic works in); in the other order it is stored byte p.
//
// Only storage's own files change a number's fields (storage/number_access.h);
// every other layer works through the storage operations and reads a number
// through the queries below.
#pragma once

#include <cstdint>

#include "diagnostics/text16.h"
#include "platform/platform.h"
#include "storage/work_pool.h"

// The most digits a number keeps in its large slot.
inline constexpr std::uint32_t kSlotCapacity = kLargeSlotBytes;

// Where a number keeps its digits.
enum class NumberStore : std::uint8_t {
  // Made while no large slot was free: the digits go to its file, made when
  // the first digits arrive.
  kWithoutSlot,
  // The digits are in its large slot.
  kInSlot,
  // The digits moved on into its file; the slot is still held (or there is
  // none, for a clone of such a number). Such a number keeps the slot's
  // capacity as its own.
  kSpilled,
};

// The fields of a number; storage's files reach them through NumberAccess.
struct NumberFields {
  NumberStore store = NumberStore::kWithoutSlot;
  bool mostSignificantFirst = false;  // false: working order
  Text16 fileName;
  Digit* slot = nullptr;
  std::uint32_t count = 0;
  PlatFile file = kInvalidFile;
};

// A long number owns its slot hold and its file: it gives them back when it
// ends (see ReleaseNumber). It cannot be copied, since two records would then
// give back the same slot hold and delete the same file; CloneNumber and
// AssignNumber copy the digits. A move hands slot and file on and leaves the
// source empty, without slot or file.
class LongNumber {
 public:
  LongNumber() = default;
  LongNumber(const LongNumber&) = delete;
  LongNumber& operator=(const LongNumber&) = delete;
  LongNumber(LongNumber&& other) noexcept;
  // Releases this number's own slot and file first.
  LongNumber& operator=(LongNumber&& other) noexcept;
  ~LongNumber();

  // Digits stored.
  [[nodiscard]] std::uint32_t Count() const noexcept { return fields_.count; }
  // True in working order: the least significant digit is stored first.
  [[nodiscard]] bool InWorkingOrder() const noexcept {
    return !fields_.mostSignificantFirst;
  }
  [[nodiscard]] NumberStore Store() const noexcept { return fields_.store; }
  // True when the digits are in the number's large slot.
  [[nodiscard]] bool DigitsInSlot() const noexcept {
    return fields_.store == NumberStore::kInSlot && fields_.slot != nullptr;
  }
  // The most digits the number can hold before it spills: a slot's capacity
  // for a number made with a slot, 0 for one made without.
  [[nodiscard]] std::uint32_t Capacity() const noexcept {
    return fields_.store == NumberStore::kWithoutSlot ? 0 : kSlotCapacity;
  }
  [[nodiscard]] bool HasFile() const noexcept {
    return fields_.file != kInvalidFile;
  }

 private:
  friend struct NumberAccess;
  NumberFields fields_;
};

// A read-only view of a number's fields, for tests that check where and how
// a number keeps its digits.
[[nodiscard]] const NumberFields& ViewNumber(const LongNumber& number);

// A new empty number: in its own large slot, or without slot when none is free.
[[nodiscard]] LongNumber CreateNumber();
// A new record with the same digits: it shares a slot that holds the digits,
// or gets its own copy of the file.
[[nodiscard]] LongNumber CloneNumber(const LongNumber& source);
// Copies the source's digits into the destination, which keeps its own slot
// and file where it has them. When the source's digits are in its slot and no
// large slot is free for a destination without one, the destination holds the
// digits in its file instead, as a number without slot (logged). Every failure
// is logged; the destination holds what could be copied, and after a file
// copy that failed part-way its own earlier bytes beyond that.
void AssignNumber(LongNumber& destination, const LongNumber& source);
// Ends the number's life early; a number's end does the same. Its slot goes
// back, its file is closed and deleted (a failed delete is logged and leaves
// the file on disk). The record is left empty, without slot or file, so a
// repeated release gives back nothing.
void ReleaseNumber(LongNumber& number) noexcept;
// Pushes the number's file to disk; true when flushed or when the number has
// no file (nothing to flush), false when the flush failed (not logged).
[[nodiscard]] bool FlushNumberFile(const LongNumber& number);
