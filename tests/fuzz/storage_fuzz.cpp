// Fuzz target: the long-number storage operations against a plain model (the
// stored bytes and the order flag of each number), with numbers pushed into
// files by taking the large slots and with random faults of the platform's
// file calls. An operation in which no fault fired must agree with the model
// exactly; one in which a fault fired must report failure, and the numbers it
// touched are no longer compared. Whatever happened, once every number is
// released every slot is back and no temporary file is left.
//
// No two live numbers share a slot here: sharing is for handing a result
// over, after which the first holder is released at once.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "storage/digit_reversal.h"
#include "storage/digit_transfer.h"
#include "storage/long_number.h"
#include "storage/work_pool.h"
#include "tests/fuzz/fuzz_frame.h"
#include "tests/support/fault_platform.h"

namespace {

constexpr std::size_t kMostNumbers = 6;
constexpr int kMostOperations = 48;
// Positions a range may reach: past a slot's capacity, so that appends spill
// and ranges run past the stored digits.
constexpr std::uint32_t kMostPosition = 10150;

struct Model {
  std::vector<Digit> bytes;  // as stored: byte 0 first
  std::uint8_t order = 0;
  bool known = true;  // false once a fault touched the number
};

struct Entry {
  LongNumber number;
  Model model;
};

// The digit at position p of the model, 0 at or beyond the count.
Digit At(const Model& model, std::uint32_t p) {
  const auto count = static_cast<std::uint32_t>(model.bytes.size());
  if (p >= count) return 0;
  return model.bytes[model.order == 0 ? count - 1 - p : p];
}

// Buffer index k of a range first..last holds position last-k in working
// order, first+k in order 1.
std::uint32_t PositionOf(const Model& model, std::uint32_t first,
                         std::uint32_t last, std::uint32_t k) {
  return model.order == 0 ? last - k : first + k;
}

std::vector<Digit> TakeBytes(FuzzedDataProvider& data, std::uint32_t n) {
  std::vector<Digit> bytes(n);
  // A pattern from one seed: long buffers cost the fuzzer no input.
  const int seed = data.ConsumeIntegral<std::uint8_t>();
  for (std::uint32_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<Digit>((seed + 7 * i) % 19 - 9);
  }
  return bytes;
}

class Session {
 public:
  explicit Session(FuzzedDataProvider& data) : data_(data) {}

  ~Session() {
    FaultReset();
    for (Entry& entry : numbers_) ReleaseNumber(entry.number);
    for (Digit* slot : held_) FreeSlot(slot, SlotKind::kLarge);
    FuzzCheck(FuzzSlotsTaken() == 0, "a slot was not given back");
    FuzzCheck(FuzzTempFiles().empty(), "a temporary digit file was left");
  }

  void Run() {
    for (int i = 0; i < kMostOperations && data_.remaining_bytes() > 0; ++i) {
      Step();
    }
  }

 private:
  Entry* Pick() {
    if (numbers_.empty()) return nullptr;
    return &numbers_[data_.ConsumeIntegralInRange<std::size_t>(
        0, numbers_.size() - 1)];
  }

  std::uint32_t Position() {
    return data_.ConsumeIntegralInRange<std::uint32_t>(0, kMostPosition);
  }

  // Runs an operation and tells whether a fault fired during it.
  template <typename Operation>
  bool Faulted(Operation operation) {
    const std::uint32_t before = FaultsFired();
    operation();
    return FaultsFired() != before;
  }

  void Step() {
    switch (data_.ConsumeIntegralInRange<int>(0, 9)) {
      case 0:
        Create();
        break;
      case 1:
        Append();
        break;
      case 2:
        Read();
        break;
      case 3:
        Write();
        break;
      case 4:
        Reverse();
        break;
      case 5:
        Clone();
        break;
      case 6:
        Assign();
        break;
      case 7:
        Release();
        break;
      case 8:
        HoldOrFreeLargeSlots();
        break;
      default:
        ArmFault();
        break;
    }
  }

  void Create() {
    if (numbers_.size() >= kMostNumbers) return;
    numbers_.push_back(Entry{CreateNumber(), Model{}});
  }

  void Append() {
    Entry* e = Pick();
    if (e == nullptr) return;
    const std::uint32_t first = Position();
    const std::uint32_t last = Position();
    const std::uint32_t n = first <= last ? last - first + 1 : 1;
    const std::vector<Digit> bytes = TakeBytes(data_, n);
    bool done = false;
    const bool faulted = Faulted(
        [&] { done = AppendDigits(e->number, first, last, bytes.data()); });
    if (first > last) {
      FuzzCheck(!done, "a reversed range was appended");
      return;
    }
    if (faulted) {
      FuzzCheck(!done, "a faulted append reported success");
      e->model.known = false;
      return;
    }
    if (!e->model.known) return;
    FuzzCheck(done, "an append failed without a fault");
    e->model.bytes.insert(e->model.bytes.end(), bytes.begin(), bytes.end());
    FuzzCheck(e->number.Count() == e->model.bytes.size(),
              "the count after an append is wrong");
  }

  void Read() {
    Entry* e = Pick();
    if (e == nullptr) return;
    const std::uint32_t first = Position();
    const std::uint32_t last = Position();
    const std::uint32_t n = first <= last ? last - first + 1 : 1;
    std::vector<Digit> buffer(n, 0x55);
    bool done = false;
    const bool faulted = Faulted(
        [&] { done = ReadDigitRange(e->number, first, last, buffer.data()); });
    if (first > last) {
      FuzzCheck(!done && buffer[0] == 0x55, "a reversed range was read");
      return;
    }
    if (faulted) {
      FuzzCheck(!done, "a faulted read reported success");
      return;  // a failed read changes no number
    }
    if (!e->model.known) return;
    FuzzCheck(done, "a read failed without a fault");
    for (std::uint32_t k = 0; k < n; ++k) {
      if (buffer[k] != At(e->model, PositionOf(e->model, first, last, k))) {
        FuzzFail("a digit read differs from the model");
      }
    }
  }

  void Write() {
    Entry* e = Pick();
    if (e == nullptr) return;
    const std::uint32_t first = Position();
    const std::uint32_t last = Position();
    const std::uint32_t n = first <= last ? last - first + 1 : 1;
    const std::vector<Digit> bytes = TakeBytes(data_, n);
    bool done = false;
    const bool faulted = Faulted(
        [&] { done = WriteDigitRange(e->number, first, last, bytes.data()); });
    if (first > last) {
      FuzzCheck(!done, "a reversed range was written");
      return;
    }
    if (faulted) {
      FuzzCheck(!done, "a faulted write reported success");
      e->model.known = false;
      return;
    }
    if (!e->model.known) return;
    FuzzCheck(done, "a write failed without a fault");
    const auto count = static_cast<std::uint32_t>(e->model.bytes.size());
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t p = PositionOf(e->model, first, last, k);
      if (p >= count) continue;  // not stored: skipped
      e->model.bytes[e->model.order == 0 ? count - 1 - p : p] = bytes[k];
    }
    FuzzCheck(e->number.Count() == count, "a write changed the count");
  }

  void Reverse() {
    Entry* e = Pick();
    if (e == nullptr) return;
    // A number whose digits are neither in its slot nor in an open file has
    // nothing to reverse and is refused unchanged.
    const bool stored = e->number.DigitsInSlot() || e->number.HasFile();
    bool done = false;
    const bool faulted = Faulted([&] { done = ReverseDigits(e->number); });
    if (faulted) {
      FuzzCheck(!done, "a faulted reversal reported success");
      // A failed reversal leaves the number as it was.
      FuzzCheck(e->number.InWorkingOrder() == (e->model.order == 0) ||
                    !e->model.known,
                "a failed reversal changed the order");
      return;
    }
    if (!e->model.known) return;
    FuzzCheck(done == stored, "a reversal's status is wrong");
    if (done) {
      std::reverse(e->model.bytes.begin(), e->model.bytes.end());
      e->model.order = e->model.order == 0 ? 1 : 0;
    }
    FuzzCheck(e->number.InWorkingOrder() == (e->model.order == 0),
              "the order flag is wrong");
  }

  // A clone of a number whose digits are in its slot shares that slot: it is
  // how an operation hands its working number over, and the working number
  // is released at once. So does the fuzzer; a number in a file gets a copy
  // of the file, and both live on.
  void Clone() {
    Entry* e = Pick();
    if (e == nullptr || numbers_.size() >= kMostNumbers) return;
    const bool handOver = e->number.DigitsInSlot();
    Entry copy;
    const bool faulted = Faulted([&] { copy.number = CloneNumber(e->number); });
    copy.model = e->model;
    if (faulted) copy.model.known = false;
    if (handOver) {
      ReleaseNumber(e->number);
      *e = std::move(copy);
      return;
    }
    numbers_.push_back(std::move(copy));
  }

  void Assign() {
    Entry* to = Pick();
    Entry* from = Pick();
    if (to == nullptr) return;
    const bool faulted =
        Faulted([&] { AssignNumber(to->number, from->number); });
    if (to == from) return;
    to->model = from->model;
    if (faulted) to->model.known = false;
  }

  void Release() {
    if (numbers_.empty()) return;
    const std::size_t i =
        data_.ConsumeIntegralInRange<std::size_t>(0, numbers_.size() - 1);
    ReleaseNumber(numbers_[i].number);
    numbers_.erase(numbers_.begin() + static_cast<std::ptrdiff_t>(i));
  }

  // Takes a number of the free large slots, or gives back all taken ones.
  void HoldOrFreeLargeSlots() {
    if (!held_.empty()) {
      for (Digit* slot : held_) FreeSlot(slot, SlotKind::kLarge);
      held_.clear();
      return;
    }
    const int take = data_.ConsumeIntegralInRange<int>(1, 20);
    for (int i = 0; i < take; ++i) {
      Digit* slot = AllocSlot(SlotKind::kLarge);
      if (slot == nullptr) break;
      held_.push_back(slot);
    }
  }

  // Arms one fault of a file call among the next few calls of its kind.
  void ArmFault() {
    static constexpr FaultCall kCalls[] = {
        FaultCall::kOpenFile, FaultCall::kReadAt, FaultCall::kWriteAt,
        FaultCall::kCopyFileData};
    const FaultCall call = kCalls[data_.ConsumeIntegralInRange<int>(0, 3)];
    const auto nth = data_.ConsumeIntegralInRange<std::uint32_t>(1, 4);
    const auto keep = data_.ConsumeIntegralInRange<std::uint32_t>(0, 150);
    constexpr std::uint32_t kError = 5;
    switch (data_.ConsumeIntegralInRange<int>(0, 2)) {
      case 0:
        FaultFailNth(call, nth, kError);
        break;
      case 1:
        FaultShortNth(call, nth, keep, kError);
        break;
      default:
        FaultInterruptNth(call, nth, keep, kError);
        break;
    }
  }

  FuzzedDataProvider& data_;
  std::vector<Entry> numbers_;
  std::vector<Digit*> held_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  StartFuzzFrame();
  FuzzedDataProvider data(bytes, size);
  Session session(data);
  session.Run();
  return 0;
}
