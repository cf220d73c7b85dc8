// The block walks of halving (most significant block first, then one reversal)
// and doubling (least significant block first), and the same walks in one run
// over a number read in place.
#include "arith/halve_double.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "arith/block_cursor.h"
#include "arith/block_size.h"
#include "arith/block_walk.h"
#include "arith/result_frame.h"
#include "arith/run_transfer.h"
#include "arith/run_walk.h"
#include "storage/digit_reversal.h"

namespace {

// Halves one block read in working order (index 99 is its most significant
// position) into out, most significant position first. The remainder r is
// -1, 0 or 1 and carries into the next, less significant block.
Digit HalveBlock(const Digit* in, Digit* out, Digit remainder) {
  for (std::uint32_t i = 0; i < kBlockDigits; ++i) {
    const auto v =
        static_cast<Digit>(10 * remainder + in[kBlockDigits - 1 - i]);
    out[i] = static_cast<Digit>(v / 2);
    remainder = static_cast<Digit>(v - 2 * out[i]);
  }
  return remainder;
}

// Doubles one block, least significant position (index 0) first. A digit of
// 10 gives 0 and a carry of 2.
Digit DoubleBlock(const Digit* in, Digit* out, Digit carry) {
  WalkLanes values{};
  for (std::uint32_t k = 0; k < kBlockDigits; ++k) {
    values[k] = static_cast<Digit>(2 * in[k]);
  }
  return WalkLanesBlock(values, carry, out);
}

// The whole walk in one run, when x is read in place: true with the digits
// appended to working; false, with nothing done, for a number in its file or
// values the run walk does not take.
bool DoubleInOneRun(const LongNumber& x, LongNumber& working) {
  DigitsRead read;
  if (!ReadInPlace(x, &read)) return false;
  const std::uint32_t lanes = BlockCount(read.count) * kBlockDigits;
  if (lanes > kSlotCapacity) return false;  // more than a run holds
  RunWalk run;
  Digit* values = RunValues(run);
  std::fill_n(values, lanes - read.count, Digit{0});
  Digit* doubled = values + (lanes - read.count);
  const Digit* digits = read.digits;
  for (std::uint32_t k = 0; k < read.count; ++k) {
    doubled[k] = static_cast<Digit>(2 * digits[k]);
  }
  Digit carry = 0;
  if (!WalkRun(run, lanes, 0, &carry)) return false;
  AppendRun(working, run.digits.data(), lanes);
  return true;
}

// Halving in one run. The walk from the top lane down takes v = 10r + d at
// each lane, with r the remainder left by the lane above (0 above the top),
// keeps trunc(v/2) and leaves r' = v - 2 trunc(v/2). For digits within
// -10..10, r' is 0 for an even digit; for an odd one it is r when r is not 0
// (|10r| outweighs the digit), else the digit's sign. And r is not 0 exactly
// when the digit above is odd. So the remainder below an odd digit is the
// sign of the topmost digit of its run of odd digits, which a scan in
// doubling steps finds for every lane at once; then each lane's half follows
// from its own digit and the remainder from above.

// Lanes above the top one that the scan reads: its longest step.
inline constexpr std::uint32_t kHalvingReach = 32;
// The largest digit the run halves; a larger one is halved block by block.
inline constexpr int kHalvingDigitBound = 10;

struct HalvingRun {
  // Lane i's digit, lane kRunLanes-1 the top one; zeros above the number.
  alignas(64) std::array<Digit, kRunLanes + kHalvingReach> digits;
  // Lane i's scan state, 2 * remainder + link: the remainder is the one left
  // below lane i once the scan has ended (during the scan, the sign of the
  // topmost odd digit found so far above an odd lane); the link is 1 while
  // lane i's run of odd digits may reach higher than the scan has looked.
  alignas(64) std::array<Digit, kRunLanes + kHalvingReach> state;
  alignas(64) std::array<Digit, kRunLanes> halves;
};

// Starts the scan: an odd digit's own sign, linked when the digit above is
// odd too. Gives a value not 0 when a digit is beyond kHalvingDigitBound.
Digit StartHalvingScan(HalvingRun& run, std::uint32_t lanes) {
  const Digit* d = run.digits.data();
  Digit* state = run.state.data();
  Digit outside = 0;
  for (std::size_t i = 0; i < lanes; ++i) {
    const auto odd = static_cast<Digit>(d[i] & 1);
    const auto above = static_cast<Digit>(d[i + 1] & 1);
    const auto sign = static_cast<Digit>((d[i] > 0) - (d[i] < 0));
    state[i] = static_cast<Digit>(2 * (odd * sign) + (odd & above));
    outside = static_cast<Digit>(outside | (d[i] > kHalvingDigitBound) |
                                 (d[i] < -kHalvingDigitBound));
  }
  return outside;
}

// One doubling step: a linked lane takes the state found `step` lanes above
// it. Lanes are taken from the lowest up, so each reads the lanes above before
// the step changes them.
template <std::uint32_t kStep>
void HalvingScanStep(HalvingRun& run, std::uint32_t lanes) {
  Digit* state = run.state.data();
  for (std::size_t i = 0; i < lanes; ++i) {
    const auto take = static_cast<Digit>(-(state[i] & 1));  // all ones: linked
    state[i] =
        static_cast<Digit>((state[i + kStep] & take) | (state[i] & ~take));
  }
}

// The halves of lanes 0..lanes-1 into run.halves; false when a digit is
// beyond the bound or a run of odd digits is longer than the scan reaches.
bool HalveRun(HalvingRun& run, std::uint32_t lanes) {
  std::fill(run.digits.begin() + lanes, run.digits.end(), Digit{0});
  std::fill(run.state.begin() + lanes, run.state.end(), Digit{0});
  if (StartHalvingScan(run, lanes) != 0) return false;
  HalvingScanStep<1>(run, lanes);
  HalvingScanStep<2>(run, lanes);
  HalvingScanStep<4>(run, lanes);
  HalvingScanStep<8>(run, lanes);
  HalvingScanStep<16>(run, lanes);
  HalvingScanStep<kHalvingReach>(run, lanes);
  Digit unsettled = 0;
  const Digit* d = run.digits.data();
  const Digit* state = run.state.data();
  Digit* halves = run.halves.data();
  for (std::size_t i = 0; i < lanes; ++i) {
    unsettled = static_cast<Digit>(unsettled | (state[i] & 1));
    const auto above = static_cast<Digit>(state[i + 1] >> 1);
    const auto below = static_cast<Digit>(state[i] >> 1);
    // v - r' is even: halved by a shift, exactly.
    const auto v = static_cast<Digit>(10 * above + d[i]);
    halves[i] = static_cast<Digit>(static_cast<Digit>(v - below) >> 1);
  }
  return unsettled == 0;
}

// The whole walk in one run, when x is read in place and the working number
// holds its digits in its slot (where the block walk's reversal makes no
// platform call either): true with the halves appended in working order;
// false, with nothing done, otherwise.
bool HalveInOneRun(const LongNumber& x, LongNumber& working) {
  DigitsRead read;
  if (!ReadInPlace(x, &read) || !working.DigitsInSlot()) return false;
  const std::uint32_t lanes = BlockCount(read.count) * kBlockDigits;
  if (lanes > kSlotCapacity) return false;  // more than a run holds
  HalvingRun run;
  std::fill_n(run.digits.begin(), lanes - read.count, Digit{0});
  std::copy_n(read.digits, read.count,
              run.digits.begin() + (lanes - read.count));
  if (!HalveRun(run, lanes)) return false;
  AppendRun(working, run.halves.data(), lanes);
  return true;
}

}  // namespace

LongNumber HalveNumber(const LongNumber& x) {
  return BuildInResultFrame(
      kNoScratchSlot, [&](Digit* bufferA, Digit* bufferB, LongNumber& working) {
        if (HalveInOneRun(x, working)) return;
        Digit remainder = 0;
        for (BlockCursor block(x.Count(), WalkOrder::kMostSignificantFirst);
             block.Next();) {
          block.Read(x, bufferA);
          remainder = HalveBlock(bufferA, bufferB, remainder);
          AppendBlock(working, bufferB);
        }
        // The blocks went in most significant first: their bytes are reversed
        // into working order. The number stays in working order also when the
        // reversal could not be made.
        static_cast<void>(ReverseStoredBytes(working));
      });
}

LongNumber DoubleNumber(const LongNumber& x) {
  return BuildInResultFrame(
      kNoScratchSlot, [&](Digit* bufferA, Digit* bufferB, LongNumber& working) {
        if (DoubleInOneRun(x, working)) return;
        Digit carry = 0;
        for (BlockCursor block(x.Count(), WalkOrder::kLeastSignificantFirst);
             block.Next();) {
          block.Read(x, bufferA);
          carry = DoubleBlock(bufferA, bufferB, carry);
          AppendBlock(working, bufferB);
        }
      });
}
