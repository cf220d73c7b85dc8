// The result frame of the digit-wise operations: how an operation takes its two
// 100-digit scratch buffers, builds its result in a working number and hands it
// over.
//
// Both buffers are taken before the working number asks for its large slot. If
// either buffer is missing, the operation's slot message is logged once, the
// first buffer goes back, and the caller receives an empty number without any
// walk. Otherwise the walk runs, both buffers go back, and the result is a
// clone of the working number (which passes its slot on without copying),
// after which the working number is released.
#pragma once

#include "diagnostics/log_messages.h"
#include "storage/long_number.h"
#include "storage/work_pool.h"

struct ResultFrame {
  ScratchBlock bufferA;
  ScratchBlock bufferB;
  LongNumber working;
};

// Takes both buffers and the working number; false (after logging
// slotMessage) when a buffer could not be had.
[[nodiscard]] bool OpenResultFrame(const LogMessage& slotMessage,
                                   ResultFrame* frame);
// Gives the buffers back and turns the working number into the result; the
// frame's working number is left empty.
[[nodiscard]] LongNumber CloseResultFrame(ResultFrame* frame);

// Runs walk(bufferA, bufferB, working) inside a frame and returns the result,
// or an empty number when the buffers could not be had.
template <typename Walk>
[[nodiscard]] LongNumber BuildInResultFrame(const LogMessage& slotMessage,
                                            Walk&& walk) {
  ResultFrame frame;
  if (!OpenResultFrame(slotMessage, &frame)) return LongNumber{};
  walk(frame.bufferA.Get(), frame.bufferB.Get(), frame.working);
  return CloseResultFrame(&frame);
}
