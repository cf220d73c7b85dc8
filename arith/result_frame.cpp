// Opening and closing the result frame of the digit-wise operations.
#include "arith/result_frame.h"

#include <utility>

#include "diagnostics/diag_log.h"

bool OpenResultFrame(const LogMessage& slotMessage, ResultFrame* frame) {
  frame->bufferA = AllocSlot(SlotKind::kSmall);
  if (frame->bufferA == nullptr) {
    WriteLogRecord(slotMessage);
    return false;
  }
  frame->bufferB = AllocSlot(SlotKind::kSmall);
  if (frame->bufferB == nullptr) {
    WriteLogRecord(slotMessage);
    FreeSlot(frame->bufferA, SlotKind::kSmall);
    frame->bufferA = nullptr;
    return false;
  }
  frame->working = CreateNumber();
  return true;
}

// The result is cloned before the working number ends: a working number in
// its slot passes the slot on, one in its file is copied first.
LongNumber CloseResultFrame(ResultFrame* frame) {
  FreeSlot(frame->bufferA, SlotKind::kSmall);
  FreeSlot(frame->bufferB, SlotKind::kSmall);
  frame->bufferA = nullptr;
  frame->bufferB = nullptr;
  const LongNumber working = std::move(frame->working);
  return CloneNumber(working);
}
