// The long-number record's life: creation, whole-number copies into a new or
// an existing record, and release. Temporary files are made in temp_file.cpp.
#include "storage/long_number.h"

#include <cstring>
#include <utility>

#include "diagnostics/diag_log.h"
#include "storage/checked_transfer.h"
#include "storage/number_access.h"
#include "storage/temp_file.h"

namespace {

// Copies the fields that describe the digits, not where they are kept.
void CopyShape(NumberFields& destination, const NumberFields& source) {
  destination.store = source.store;
  destination.count = source.count;
  destination.mostSignificantFirst = source.mostSignificantFirst;
}

// Gives the destination a large slot unless it holds one already; logs when
// none is free and leaves slot null.
void GiveSlotIfMissing(NumberFields& destination) {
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
void MoveSlotDigitsToFile(LongNumber& destination, const NumberFields& source) {
  NumberFields& to = NumberAccess::Of(destination);
  to.store = NumberStore::kWithoutSlot;
  to.count = 0;
  if (source.count == 0) return;  // the file is made with the first digits
  if (!OpenTempFile(destination)) return;
  std::uint32_t moved = 0;
  // A failed write is logged; the count below tells what reached the file.
  static_cast<void>(
      CheckedWriteAt(to.file, 0, source.slot, source.count, &moved));
  to.count = moved;
}

// Source in its slot: the destination takes the digits into its own slot.
void AssignFromSlot(LongNumber& destination, const NumberFields& source) {
  NumberFields& to = NumberAccess::Of(destination);
  GiveSlotIfMissing(to);
  if (to.slot == nullptr) {
    MoveSlotDigitsToFile(destination, source);
    return;
  }
  // memmove: the destination may share the source's slot (a clone of it).
  std::memmove(to.slot, source.slot, source.count);
}

// Source in its file: the destination's file becomes a copy of it. A source
// without a file (no digits yet) makes the copy fail, which is logged. The
// destination's digits are in its file from now on, whatever the source's
// store says of the slot. A copy that fails ("Copy file fail") leaves the
// destination with the source's count and order over a file that holds the
// source's bytes up to where the copy stopped (none when it failed before
// its first byte) and the destination's earlier bytes after them; reads
// beyond the end of that file fail.
void AssignFromFile(LongNumber& destination, const NumberFields& source) {
  NumberFields& to = NumberAccess::Of(destination);
  if (source.store != NumberStore::kWithoutSlot) {
    GiveSlotIfMissing(to);
    to.store = NumberStore::kSpilled;
  }
  if (!OpenTempFile(destination)) return;
  if (!PlatCopyFileData(source.file, to.file)) {
    WriteLogRecord(kAssignCopyFailed);
  }
}

// Leaves the record an empty number without slot or file; gives nothing back.
// The fields taken out end here, which frees the name's storage.
void Forget(NumberFields& fields) noexcept {
  static_cast<void>(std::exchange(fields, NumberFields{}));
}

}  // namespace

const NumberFields& ViewNumber(const LongNumber& number) {
  return NumberAccess::Of(number);
}

LongNumber CreateNumber() {
  LongNumber number;  // empty name, no slot, no file, working order, count 0
  NumberFields& fields = NumberAccess::Of(number);
  fields.slot = AllocSlot(SlotKind::kLarge);
  if (fields.slot != nullptr) fields.store = NumberStore::kInSlot;
  return number;
}

LongNumber CloneNumber(const LongNumber& source) {
  const NumberFields& from = NumberAccess::Of(source);
  LongNumber clone;
  NumberFields& to = NumberAccess::Of(clone);
  CopyShape(to, from);
  if (source.DigitsInSlot()) {
    // Shared, not copied: one more holder of the slot.
    to.slot = from.slot;
    ShareSlot(to.slot);
    return clone;
  }
  // A clone of a spilled number stays spilled (with the capacity of a slot)
  // but gets no slot; its digits are in its own file. A source without a
  // file (no digits yet) makes the copy fail, which is logged ("Copy file
  // fail 1"); so does a copy that stops part-way, which leaves the new file
  // holding the source's bytes up to there, and reads beyond them fail.
  if (to.store == NumberStore::kInSlot) to.store = NumberStore::kSpilled;
  if (!OpenTempFile(clone)) return clone;
  if (!PlatCopyFileData(from.file, to.file)) {
    WriteLogRecord(kCloneCopyFailed);
  }
  return clone;
}

// The destination keeps its own slot and file where it has them; its earlier
// digits are overwritten. Failures are logged only.
void AssignNumber(LongNumber& destination, const LongNumber& source) {
  if (&destination == &source) return;
  const NumberFields& from = NumberAccess::Of(source);
  CopyShape(NumberAccess::Of(destination), from);
  if (source.DigitsInSlot()) {
    AssignFromSlot(destination, from);
  } else {
    AssignFromFile(destination, from);
  }
}

// Afterwards the record is an empty number without slot or file, so that a
// mistaken second release gives back nothing that another holder now owns
// and closes no handle that has been reused. A file that cannot be deleted
// stays on disk and is logged like any other failed file call.
void ReleaseNumber(LongNumber& number) noexcept {
  NumberFields& fields = NumberAccess::Of(number);
  FreeSlot(fields.slot, SlotKind::kLarge);  // a null slot is ignored
  if (fields.file != kInvalidFile) {
    PlatClose(fields.file);
    if (!PlatDeleteFile(fields.fileName.c_str())) {
      WriteLogRecord(kDeleteFileFailed, PlatLastError());
    }
  }
  Forget(fields);
}

bool FlushNumberFile(const LongNumber& number) {
  const NumberFields& fields = NumberAccess::Of(number);
  return fields.file == kInvalidFile || PlatFlush(fields.file);
}

// The fields move member by member; the source is left an empty number.
LongNumber::LongNumber(LongNumber&& other) noexcept
    : fields_(std::exchange(other.fields_, NumberFields{})) {}

LongNumber& LongNumber::operator=(LongNumber&& other) noexcept {
  if (this != &other) {
    ReleaseNumber(*this);
    fields_ = std::exchange(other.fields_, NumberFields{});
  }
  return *this;
}

LongNumber::~LongNumber() { ReleaseNumber(*this); }
