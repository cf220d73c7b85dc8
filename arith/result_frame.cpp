// Opening and closing the result frame of the digit-wise operations.
#include "arith/result_frame.h"

#include <utility>

#include "diagnostics/diag_log.h"

bool OpenResultFrame(const LogMessage& slotMessage, ResultFrame* frame) {
  frame->bufferA = AllocSlot(kSmallSlot);
  if (frame->bufferA == nullptr) {
    WriteLogRecord(slotMessage);
    return false;
  }
  frame->bufferB = AllocSlot(kSmallSlot);
  if (frame->bufferB == nullptr) {
    WriteLogRecord(slotMessage);
    FreeSlot(frame->bufferA, kSmallSlot);
    frame->bufferA = nullptr;
    return false;
  }
  frame->working = CreateNumber();
  return true;
}

// The result is cloned before the working number ends: a working number in
// its slot passes the slot on, one in its file is copied first.
LongNumber CloseResultFrame(ResultFrame* frame) {
  FreeSlot(frame->bufferA, kSmallSlot);
  FreeSlot(frame->bufferB, kSmallSlot);
  frame->bufferA = nullptr;
  frame->bufferB = nullptr;
  const LongNumber working = std::move(frame->working);
  return CloneNumber(working);
}
