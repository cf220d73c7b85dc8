// Opening and closing the result frame of the digit-wise operations.
#include "arith/result_frame.h"

#include "frame/log/diag_log.h"

bool OpenResultFrame(std::u16string_view slotMessage, ResultFrame* frame) {
  frame->bufferA = AllocSlot(kSmallSlot);
  if (frame->bufferA == nullptr) {
    WriteLogRecord(slotMessage, 0, kErrorRecord);
    return false;
  }
  frame->bufferB = AllocSlot(kSmallSlot);
  if (frame->bufferB == nullptr) {
    WriteLogRecord(slotMessage, 0, kErrorRecord);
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
