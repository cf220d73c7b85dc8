// The long-number record's life: creation, whole-number copies into a new or
// an existing record, and release. Temporary files are made in temp_file.cpp.
#include "storage/long_number.h"

#include <cstring>

#include "diagnostics/diag_log.h"
#include "storage/checked_transfer.h"
#include "storage/number_state.h"
#include "storage/temp_file.h"

namespace {

// Copies the fields that describe the digits, not where they are kept.
void CopyShape(LongNumber& destination, const LongNumber& source) {
  destination.hasSlot = source.hasSlot;
  destination.capacity = source.capacity;
  destination.inSlot = source.inSlot;
  destination.count = source.count;
  destination.order = source.order;
}

// Gives the destination a large slot unless it holds one already; logs when
// none is free and leaves slot null.
void GiveSlotIfMissing(LongNumber& destination) {
  if (destination.slot != nullptr) return;
  destination.slot = AllocSlot(SlotKind::kLarge);
  if (destination.slot == nullptr) {
    WriteLogRecord(kNoSlotMisspelt);
  }
}

// Used when the source's digits are in its slot but the destination could get
// no slot: the destination holds the same digits in its file instead, as a
// number without slot does. If no file can be had it ends empty; if the write
// stops early it keeps the bytes that reached the file. Either way no later
// operation looks for digits in a slot it does not have.
void MoveSlotDigitsToFile(LongNumber& destination, const LongNumber& source) {
  destination.hasSlot = 0;
  destination.inSlot = 0;
  destination.capacity = 0;
  destination.count = 0;
  if (source.count == 0) return;  // the file is made with the first digits
  if (!OpenTempFile(destination)) return;
  std::uint32_t moved = 0;
  // A failed write is logged; the count below tells what reached the file.
  static_cast<void>(
      CheckedWriteAt(destination.file, 0, source.slot, source.count, &moved));
  destination.count = moved;
}

// Source in its slot: the destination takes the digits into its own slot.
void AssignFromSlot(LongNumber& destination, const LongNumber& source) {
  GiveSlotIfMissing(destination);
  if (destination.slot == nullptr) {
    MoveSlotDigitsToFile(destination, source);
    return;
  }
  // memmove: the destination may share the source's slot (a clone of it).
  std::memmove(destination.slot, source.slot, source.count);
}

// Source in its file: the destination's file becomes a copy of it. A source
// without a file (no digits yet) makes the copy fail, which is logged.
void AssignFromFile(LongNumber& destination, const LongNumber& source) {
  if (source.hasSlot == 1) GiveSlotIfMissing(destination);
  destination.inSlot = 0;
  if (!OpenTempFile(destination)) return;
  if (!PlatCopyFileData(source.file, destination.file)) {
    WriteLogRecord(kAssignCopyFailed);
  }
}

// Leaves the record an empty number without slot or file; gives nothing back.
void Forget(LongNumber& number) noexcept {
  number.hasSlot = 0;
  number.inSlot = 0;
  number.order = 0;
  Text16().swap(number.fileName);  // frees the name's storage
  number.slot = nullptr;
  number.capacity = 0;
  number.count = 0;
  number.file = kInvalidFile;
}

// Moves every field of `from` into `to`, which must be empty, and leaves
// `from` empty: slot and file change hands, nothing is given back.
void TakeOver(LongNumber& to, LongNumber& from) noexcept {
  to.hasSlot = from.hasSlot;
  to.inSlot = from.inSlot;
  to.order = from.order;
  to.fileName.swap(from.fileName);
  to.slot = from.slot;
  to.capacity = from.capacity;
  to.count = from.count;
  to.file = from.file;
  Forget(from);
}

}  // namespace

LongNumber CreateNumber() {
  LongNumber number;  // empty name, no slot, no file, order 0, count 0
  number.slot = AllocSlot(SlotKind::kLarge);
  if (number.slot != nullptr) {
    number.hasSlot = 1;
    number.inSlot = 1;
    number.capacity = kSlotCapacity;
  }
  return number;
}

LongNumber CloneNumber(const LongNumber& source) {
  LongNumber clone;
  CopyShape(clone, source);
  if (DigitsInSlot(source)) {
    // Shared, not copied: one more holder of the slot.
    clone.slot = source.slot;
    ShareSlot(clone.slot);
    return clone;
  }
  // A clone of a spilled number keeps hasSlot and capacity but gets no slot;
  // its digits are in its own file. A source without a file (no digits yet)
  // makes the copy fail, which is logged.
  clone.inSlot = 0;
  if (!OpenTempFile(clone)) return clone;
  if (!PlatCopyFileData(source.file, clone.file)) {
    WriteLogRecord(kCloneCopyFailed);
  }
  return clone;
}

// The destination keeps its own slot and file where it has them; its earlier
// digits are overwritten. Failures are logged only.
void AssignNumber(LongNumber& destination, const LongNumber& source) {
  if (&destination == &source) return;
  CopyShape(destination, source);
  if (DigitsInSlot(source)) {
    AssignFromSlot(destination, source);
  } else {
    AssignFromFile(destination, source);
  }
}

// Afterwards the record is an empty number without slot or file, so that a
// mistaken second release gives back nothing that another holder now owns
// and closes no handle that has been reused. A file that cannot be deleted
// stays on disk and is logged like any other failed file call.
void ReleaseNumber(LongNumber& number) noexcept {
  FreeSlot(number.slot, SlotKind::kLarge);  // a null slot is ignored
  if (number.file != kInvalidFile) {
    PlatClose(number.file);
    if (!PlatDeleteFile(number.fileName.c_str())) {
      WriteLogRecord(kDeleteFileFailed, PlatLastError());
    }
  }
  Forget(number);
}

LongNumber::LongNumber(LongNumber&& other) noexcept { TakeOver(*this, other); }

LongNumber& LongNumber::operator=(LongNumber&& other) noexcept {
  if (this != &other) {
    ReleaseNumber(*this);
    TakeOver(*this, other);
  }
  return *this;
}

LongNumber::~LongNumber() { ReleaseNumber(*this); }
