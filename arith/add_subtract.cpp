// The walk of addition and subtraction: least significant block first, one
// running carry across block boundaries. Operands read in place are walked in
// one run with the same digits; the others block by block through the
// transfers.
#include "arith/add_subtract.h"

#include <algorithm>

#include "arith/block_cursor.h"
#include "arith/block_size.h"
#include "arith/block_walk.h"
#include "arith/result_frame.h"
#include "arith/run_transfer.h"
#include "arith/run_walk.h"
#include "diagnostics/diag_log.h"

namespace {

// What distinguishes the two operations.
struct AdditiveKind {
  int subtrahendSign;  // +1 adds b, -1 subtracts it
  const LogMessage& slotMessage;
  const LogMessage& overflowMessage;
};

constexpr AdditiveKind kAddition{+1, kNoSlotMisspelt, kAdditionOverflow};
constexpr AdditiveKind kSubtraction{-1, kNoSubtractionSlot,
                                    kSubtractionOverflow};

// values[k] = a[k] + sign * b[k] for the `count` lanes.
void CombineLanes(Digit* values, const Digit* a, const Digit* b,
                  std::uint32_t count, int sign) {
  if (sign > 0) {
    for (std::uint32_t k = 0; k < count; ++k) {
      values[k] = static_cast<Digit>(a[k] + b[k]);
    }
  } else {
    for (std::uint32_t k = 0; k < count; ++k) {
      values[k] = static_cast<Digit>(a[k] - b[k]);
    }
  }
}

// Combines one block of a and b into out, least significant position (index
// 0) first. The values and the carry are signed bytes; with digits in
// -10..10 a value a +- b stays in -20..20 (-22..22 with the carry), and the
// digit v - 10q keeps the sign of v.
Digit CombineBlock(const Digit* a, const Digit* b, int subtrahendSign,
                   Digit carry, Digit* out) {
  WalkLanes values{};
  CombineLanes(values.data(), a, b, kBlockDigits, subtrahendSign);
  return WalkLanesBlock(values, carry, out);
}

// values[k] = sign * b[k] for the `count` lanes.
void ScaleLanes(Digit* values, const Digit* b, std::uint32_t count, int sign) {
  if (sign > 0) {
    std::copy_n(b, count, values);
  } else {
    for (std::uint32_t k = 0; k < count; ++k) {
      values[k] = static_cast<Digit>(-b[k]);
    }
  }
}

// Lane k of the run takes a + sign * b at that position, as CombineBlock
// forms the values of a block, each lane written once: the lanes below both
// operands hold zeros, those below the shorter one the longer one's digits.
void PlaceOperands(Digit* values, std::uint32_t lanes, const DigitsRead& a,
                   const DigitsRead& b, int sign) {
  const std::uint32_t fromA = lanes - a.count;  // a's lowest lane
  const std::uint32_t fromB = lanes - b.count;
  const std::uint32_t fromOne = std::min(fromA, fromB);
  const std::uint32_t fromBoth = std::max(fromA, fromB);
  std::fill_n(values, fromOne, Digit{0});
  if (fromA < fromB) {
    std::copy_n(a.digits, fromBoth - fromA, values + fromA);
  } else {
    ScaleLanes(values + fromB, b.digits, fromBoth - fromB, sign);
  }
  CombineLanes(values + fromBoth, a.digits + (fromBoth - fromA),
               b.digits + (fromBoth - fromB), lanes - fromBoth, sign);
}

// The whole walk in one run, when both operands are read in place: true, with
// the digits appended to working and the carry out given; false, with nothing
// done, for an operand in its file or values the run walk does not take.
bool CombineInOneRun(const LongNumber& a, const LongNumber& b, int sign,
                     LongNumber& working, Digit* carry) {
  DigitsRead readA;
  DigitsRead readB;
  if (!ReadInPlace(a, &readA) || !ReadInPlace(b, &readB)) return false;
  const std::uint32_t lanes =
      BlockCount(std::max(readA.count, readB.count)) * kBlockDigits;
  if (lanes > kSlotCapacity) return false;  // more than a run holds
  RunWalk run;
  PlaceOperands(RunValues(run), lanes, readA, readB, sign);
  if (!WalkRun(run, lanes, 0, carry)) return false;
  AppendRun(working, run.digits.data(), lanes);
  return true;
}

// The walk block by block, each read through the numbers' transfers.
Digit CombineBlockByBlock(const LongNumber& a, const LongNumber& b, int sign,
                          Digit* bufferA, Digit* bufferB, LongNumber& working) {
  Digit carry = 0;
  for (BlockCursor block(std::max(a.Count(), b.Count()),
                         WalkOrder::kLeastSignificantFirst);
       block.Next();) {
    block.Read(a, bufferA);
    block.Read(b, bufferB);
    Digit sum[kBlockDigits];
    carry = CombineBlock(bufferA, bufferB, sign, carry, sum);
    AppendBlock(working, sum);
  }
  return carry;
}

LongNumber CombineNumbers(const LongNumber& a, const LongNumber& b,
                          const AdditiveKind& kind) {
  return BuildInResultFrame(
      kind.slotMessage,
      [&](Digit* bufferA, Digit* bufferB, LongNumber& working) {
        const int sign = kind.subtrahendSign;
        Digit carry = 0;
        if (!CombineInOneRun(a, b, sign, working, &carry)) {
          carry = CombineBlockByBlock(a, b, sign, bufferA, bufferB, working);
        }
        if (carry != 0) WriteLogRecord(kind.overflowMessage);
      });
}

}  // namespace

LongNumber AddNumbers(const LongNumber& a, const LongNumber& b) {
  return CombineNumbers(a, b, kAddition);
}

LongNumber SubtractNumbers(const LongNumber& a, const LongNumber& b) {
  return CombineNumbers(a, b, kSubtraction);
}
