// Opening and closing the result frame of the digit-wise operations.
#include "arith/result_frame.h"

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

LongNumber CloseResultFrame(ResultFrame* frame) {
  FreeSlot(frame->bufferA, kSmallSlot);
  FreeSlot(frame->bufferB, kSmallSlot);
  frame->bufferA = nullptr;
  frame->bufferB = nullptr;
  LongNumber result = CloneNumber(frame->working);
  ReleaseNumber(frame->working);
  return result;
}
