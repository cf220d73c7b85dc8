// Fuzz target: addition, subtraction, halving, doubling and normalisation of
// long numbers against exact integer arithmetic on their digits, and the
// digits of the first four against the walk position by position (a value
// has more than one signed-digit form; the walk fixes which one). Operands and
// results live in slots or in files (the fuzzer takes the large slots first
// when it wants files), an operand may be both operands, and operands must
// come back unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "arith/add_subtract.h"
#include "arith/halve_double.h"
#include "arith/normalize.h"
#include "diagnostics/diag_log.h"
#include "platform/platform.h"
#include "storage/digit_transfer.h"
#include "storage/work_pool.h"
#include "tests/fuzz/fuzz_frame.h"

namespace {

// Longest operand the fuzzer makes: several blocks, a partial last one.
constexpr std::uint32_t kMostDigits = 1234;
// The weight of a carry out of position 0, in units of position 0: ten.
using Values = std::vector<std::int64_t>;  // position 0 first

enum class Operation : std::uint8_t {
  kAdd,
  kSubtract,
  kHalve,
  kDouble,
  kNormalize,
  kCount,
};

// Takes every free large slot while it lives, so numbers made meanwhile live
// in files.
class LargeSlotsTaken {
 public:
  explicit LargeSlotsTaken(bool take) {
    while (take) {
      Digit* slot = AllocSlot(SlotKind::kLarge);
      if (slot == nullptr) break;
      slots_.push_back(slot);
    }
  }
  ~LargeSlotsTaken() {
    for (Digit* slot : slots_) FreeSlot(slot, SlotKind::kLarge);
  }
  LargeSlotsTaken(const LargeSlotsTaken&) = delete;
  LargeSlotsTaken& operator=(const LargeSlotsTaken&) = delete;

 private:
  std::vector<Digit*> slots_;
};

// Digits one at a time, or in runs of one digit (up to 256 long) so that
// carries travel through whole blocks and over their boundaries.
Values TakeDigits(FuzzedDataProvider& data) {
  Values digits(data.ConsumeIntegralInRange<std::uint32_t>(0, kMostDigits));
  const bool runs = data.ConsumeBool();
  for (std::size_t i = 0; i < digits.size();) {
    const std::int64_t digit = data.ConsumeIntegralInRange<int>(-9, 9);
    const std::size_t length =
        runs ? 1 + std::size_t{data.ConsumeIntegral<std::uint8_t>()} : 1;
    const std::size_t end = std::min(digits.size(), i + length);
    for (; i < end; ++i) digits[i] = digit;
  }
  return digits;
}

// A number in working order: the least significant position is stored first.
LongNumber MakeNumber(const Values& digits) {
  LongNumber number = CreateNumber();
  std::vector<Digit> stored(digits.rbegin(), digits.rend());
  if (!stored.empty()) {
    FuzzCheck(
        AppendDigits(number, 0, static_cast<std::uint32_t>(stored.size() - 1),
                     stored.data()),
        "an operand could not be stored");
  }
  return number;
}

Values DigitsOf(const LongNumber& number) {
  if (number.Count() == 0) return {};
  std::vector<Digit> buffer(number.Count());
  FuzzCheck(ReadDigitRange(number, 0, number.Count() - 1, buffer.data()),
            "a number could not be read back");
  FuzzCheck(number.InWorkingOrder(), "a result is not in working order");
  // In working order buffer index k holds position count-1-k.
  return Values(buffer.rbegin(), buffer.rend());
}

// sum of the arrays with the given factors, as long as the longest.
Values Combine(
    std::initializer_list<std::pair<std::int64_t, const Values*>> terms) {
  std::size_t length = 0;
  for (const auto& term : terms) length = std::max(length, term.second->size());
  Values out(length, 0);
  for (const auto& [factor, values] : terms) {
    for (std::size_t i = 0; i < values->size(); ++i) {
      out[i] += factor * (*values)[i];
    }
  }
  return out;
}

// True when the array's value is a whole multiple of the weight of a carry
// out of position 0; *carry gets that multiple.
bool WholeCarries(const Values& value, std::int64_t* carry) {
  bool allZero = false;
  *carry = CarryOut(value, &allZero);
  return allZero;
}

bool DigitsWithin(const Values& digits, int lo, int hi) {
  return std::all_of(digits.begin(), digits.end(),
                     [&](std::int64_t d) { return d >= lo && d <= hi; });
}

std::uint32_t BlockRounded(std::size_t count) {
  return static_cast<std::uint32_t>((count + 99) / 100 * 100);
}

// Bytes in the log so far.
std::uint64_t LogBytes() {
  std::uint64_t bytes = 0;
  if (DiagLogFile() != kInvalidFile) {
    PlatformNative().fileSize(DiagLogFile(), &bytes);
  }
  return bytes;
}

// True when the log from byte `from` on holds an overflow record. Other
// records (a missing large slot, when the test took them all) do not count.
bool OverflowRecordedSince(std::uint64_t from) {
  const std::uint64_t to = LogBytes();
  if (to <= from) return false;
  std::u16string text((to - from) / 2, u'\0');
  std::uint32_t moved = 0;
  PlatformNative().readAt(DiagLogFile(), from, text.data(),
                          static_cast<std::uint32_t>(text.size() * 2), &moved);
  return text.find(u"Error:Data overflow") != std::u16string::npos;
}

// The walk of addition, subtraction and doubling position by position: from
// the last of `length` positions up, each value plus the carry from below
// keeps v - 10 trunc(v/10) and carries trunc(v/10) on.
Values CarryWalk(const Values& value, std::size_t length) {
  Values digits(length, 0);
  std::int64_t carry = 0;
  for (std::size_t p = length; p-- > 0;) {
    const std::int64_t v = (p < value.size() ? value[p] : 0) + carry;
    carry = v / 10;
    digits[p] = v - 10 * carry;
  }
  return digits;
}

// The walk of halving position by position: from position 0 down, v = 10r + d
// keeps trunc(v/2) and leaves the remainder r = v - 2 trunc(v/2).
Values HalvingWalk(const Values& value, std::size_t length) {
  Values halves(length, 0);
  std::int64_t remainder = 0;
  for (std::size_t p = 0; p < length; ++p) {
    const std::int64_t v = 10 * remainder + (p < value.size() ? value[p] : 0);
    halves[p] = v / 2;
    remainder = v - 2 * halves[p];
  }
  return halves;
}

// The most significant non-zero digit decides the sign of a signed-digit
// value. Normalisation looks for it in the first block only (positions
// 0..99); a number whose first block is all zeros counts as not negative.
bool IsNegativeByFirstBlock(const Values& digits) {
  const std::size_t firstBlock = std::min<std::size_t>(digits.size(), 100);
  for (std::size_t i = 0; i < firstBlock; ++i) {
    if (digits[i] != 0) return digits[i] < 0;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  StartFuzzFrame();
  FuzzedDataProvider data(bytes, size);
  const auto operation =
      static_cast<Operation>(data.ConsumeIntegralInRange<int>(
          0, static_cast<int>(Operation::kCount) - 1));
  const bool operandsInFiles = data.ConsumeBool();
  const bool resultInFile = data.ConsumeBool();
  const bool sameOperand = data.ConsumeBool();
  const Values a = TakeDigits(data);
  const Values b = sameOperand ? a : TakeDigits(data);

  LongNumber x, y;
  {
    LargeSlotsTaken files(operandsInFiles);
    x = MakeNumber(a);
    y = sameOperand ? LongNumber{} : MakeNumber(b);
  }
  const LongNumber& second = sameOperand ? x : y;

  LongNumber result;
  const std::uint64_t logBefore = LogBytes();
  {
    LargeSlotsTaken files(resultInFile);
    switch (operation) {
      case Operation::kAdd:
        result = AddNumbers(x, second);
        break;
      case Operation::kSubtract:
        result = SubtractNumbers(x, second);
        break;
      case Operation::kHalve:
        result = HalveNumber(x);
        break;
      case Operation::kDouble:
        result = DoubleNumber(x);
        break;
      case Operation::kNormalize:
        FuzzCheck(NormalizeNumber(x), "normalisation failed");
        break;
      case Operation::kCount:
        break;
    }
  }
  const bool recorded = OverflowRecordedSince(logBefore);

  const Values r =
      operation == Operation::kNormalize ? DigitsOf(x) : DigitsOf(result);
  if (operation != Operation::kNormalize) {
    FuzzCheck(DigitsOf(x) == a, "the first operand changed");
    FuzzCheck(DigitsOf(second) == b, "the second operand changed");
  }
  std::int64_t carry = 0;
  switch (operation) {
    case Operation::kAdd:
    case Operation::kSubtract: {
      const std::int64_t sign = operation == Operation::kAdd ? 1 : -1;
      FuzzCheck(r.size() == BlockRounded(std::max(a.size(), b.size())),
                "the result's length is not the operands' in whole blocks");
      FuzzCheck(DigitsWithin(r, -9, 9), "a result digit is out of -9..9");
      FuzzCheck(WholeCarries(Combine({{1, &r}, {-1, &a}, {-sign, &b}}), &carry),
                "the result is not the exact sum or difference");
      FuzzCheck((carry != 0) == recorded,
                "a carry out of position 0 was dropped without its record, "
                "or recorded without one");
      FuzzCheck(r == CarryWalk(Combine({{1, &a}, {sign, &b}}), r.size()),
                "the digits are not those of the walk");
      break;
    }
    case Operation::kDouble:
      FuzzCheck(r.size() == BlockRounded(a.size()),
                "the result's length is not the operand's in whole blocks");
      FuzzCheck(DigitsWithin(r, -9, 9), "a result digit is out of -9..9");
      FuzzCheck(WholeCarries(Combine({{1, &r}, {-2, &a}}), &carry),
                "the result is not twice the operand");
      FuzzCheck(!recorded, "doubling recorded an overflow");
      FuzzCheck(r == CarryWalk(Combine({{2, &a}}), r.size()),
                "the digits are not those of the walk");
      break;
    case Operation::kHalve: {
      FuzzCheck(r.size() == BlockRounded(a.size()),
                "the result's length is not the operand's in whole blocks");
      FuzzCheck(DigitsWithin(r, -9, 9), "a result digit is out of -9..9");
      // a - 2r is the remainder dropped at the last position: -1, 0 or 1
      // units of it.
      Values rest = Combine({{1, &a}, {-2, &r}});
      rest.resize(r.size(), 0);
      bool exact = false;
      for (std::int64_t unit : {-1, 0, 1}) {
        Values less = rest;
        if (!less.empty()) less.back() -= unit;
        exact = exact || (WholeCarries(less, &carry) && carry == 0);
      }
      FuzzCheck(rest.empty() || exact,
                "the result is not half the operand, truncated");
      FuzzCheck(!recorded, "halving recorded an overflow");
      FuzzCheck(r == HalvingWalk(a, r.size()),
                "the digits are not those of the walk");
      break;
    }
    case Operation::kNormalize: {
      FuzzCheck(r.size() == a.size(), "normalisation changed the count");
      FuzzCheck(DigitsWithin(r, 0, 9), "a digit is out of 0..9");
      // The digits of the magnitude (of the value itself when it counts as
      // not negative); a carry out of position 0 is dropped.
      const std::int64_t sign = IsNegativeByFirstBlock(a) ? 1 : -1;
      FuzzCheck(WholeCarries(Combine({{1, &r}, {sign, &a}}), &carry),
                "the digits are not those of the magnitude");
      break;
    }
    case Operation::kCount:
      break;
  }

  ReleaseNumber(result);
  ReleaseNumber(y);
  ReleaseNumber(x);
  FuzzCheck(FuzzSlotsTaken() == 0, "a slot was not given back");
  FuzzCheck(FuzzTempFiles().empty(), "a temporary digit file was left");
  return 0;
}
