// Helpers of the long-number tests: numbers built in a chosen storage state,
// their raw stored bytes, and log records written
// since a mark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/digit_transfer.h"
#include "storage/long_number.h"
#include "tests/support/digit_numbers.h"
#include "tests/support/test_env.h"

// Where a test number keeps its digits.
enum class Held : std::uint8_t {
  kInSlot,  // in its own large slot
  kInFile,  // made while no large slot was free: a file from its first digit
};
const char* HeldName(Held held);

// An empty number in the chosen state.
LongNumber MakeEmptyNumber(Held held);
// A number whose stored bytes are `stored`, in working order or stored most
// significant first.
LongNumber MakeNumber(Held held, const std::vector<Digit>& stored,
                      bool mostSignificantFirst = false);
// Bytes 1, 2, .. n (distinct, so a misplaced byte shows).
std::vector<Digit> Ascending(std::uint32_t n, Digit from = 1);

// The stored bytes as they lie: slot[0..count) for a number in its slot, the
// whole file otherwise (empty when it has none).
std::vector<Digit> StoredBytes(const LongNumber& number);
std::vector<Digit> FileBytes(const LongNumber& number);
// The digit at position p (0 = most significant), read through
// ReadDigitRange one position at a time.
std::vector<Digit> DigitsByPosition(const LongNumber& number,
                                    std::uint32_t positions);
// Use counter of the large slot that starts at `slot`.
std::uint32_t SlotHolders(const Digit* slot);
std::string NameOf(const LongNumber& number);

// FrameTest with records counted from a mark.
class StorageTest : public FrameTest {
 protected:
  void Mark() { mark_ = Records().size(); }
  std::vector<LogRecord> RecordsSinceMark() const {
    return RecordsSince(mark_);
  }

 private:
  std::size_t mark_ = 0;
};
