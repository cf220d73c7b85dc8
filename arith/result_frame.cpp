// Opening and closing the result frame of the digit-wise operations.
#include "arith/result_frame.h"

#include <utility>

bool OpenResultFrame(const LogMessage& slotMessage, ResultFrame* frame) {
  frame->bufferA = TakeScratchBlock(slotMessage);
  if (frame->bufferA.Empty()) return false;
  frame->bufferB = TakeScratchBlock(slotMessage);
  if (frame->bufferB.Empty()) {
    frame->bufferA.Release();
    return false;
  }
  frame->working = CreateNumber();
  return true;
}

// The result is cloned before the working number ends: a working number in
// its slot passes the slot on, one in its file is copied first.
LongNumber CloseResultFrame(ResultFrame* frame) {
  frame->bufferA.Release();
  frame->bufferB.Release();
  const LongNumber working = std::move(frame->working);
  return CloneNumber(working);
}
