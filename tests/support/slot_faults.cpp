// The counting wrapper of AllocSlot and its rules.
#include "tests/support/slot_faults.h"

#include "storage/work_pool.h"

namespace {

struct SlotRule {
  std::uint32_t failAt = 0;  // request number that fails; 0 = none
  bool persistent = false;
};

struct SlotFaultState {
  SlotRule rules[kSlotKindCount];
  std::uint32_t requests[kSlotKindCount] = {};
  std::uint32_t fired[kSlotKindCount] = {};
  void (*onFire)(SlotKind kind) = nullptr;
};

constinit SlotFaultState gSlots;
constinit bool gWrapSeen = false;

// The counters of the kind's slots in gWorkPool.useCount.
struct CounterRange {
  std::uint32_t first;
  std::uint32_t count;
};
// Index of the kind in the rule and count arrays; kSlotKindCount for a kind
// the pool does not have.
int IndexOf(SlotKind kind) {
  const int index = static_cast<int>(kind);
  return index < kSlotKindCount ? index : kSlotKindCount;
}

CounterRange CountersOf(SlotKind kind) {
  if (kind == SlotKind::kSmall) return {0, kSmallSlotCount};
  return {kSmallSlotCount, kLargeSlotCount};
}

bool Fires(SlotKind kind) {
  const int k = IndexOf(kind);
  if (k == kSlotKindCount) return false;
  const std::uint32_t number = ++gSlots.requests[k];
  const SlotRule& rule = gSlots.rules[k];
  if (rule.failAt == 0) return false;
  if (number != rule.failAt && !(rule.persistent && number > rule.failAt)) {
    return false;
  }
  ++gSlots.fired[k];
  if (gSlots.onFire != nullptr) gSlots.onFire(kind);
  return true;
}

}  // namespace

// The linker sends the product's calls of AllocSlot(SlotKind) here and names
// the original __real_<mangled name>.
extern "C" Digit* __real__Z9AllocSlot8SlotKind(SlotKind kind);

extern "C" Digit* __wrap__Z9AllocSlot8SlotKind(SlotKind kind) {
  gWrapSeen = true;
  if (!Fires(kind)) return __real__Z9AllocSlot8SlotKind(kind);
  // Every free slot of the kind looks taken for this one request; the real
  // AllocSlot then refuses it as it would in a full pool, with its record.
  const CounterRange range = CountersOf(kind);
  bool madeTaken[kLargeSlotCount > kSmallSlotCount ? kLargeSlotCount
                                                   : kSmallSlotCount] = {};
  for (std::uint32_t i = 0; i < range.count; ++i) {
    std::uint8_t& counter = gWorkPool.useCount[range.first + i];
    if (counter == 0) {
      counter = 1;
      madeTaken[i] = true;
    }
  }
  Digit* slot = __real__Z9AllocSlot8SlotKind(kind);
  for (std::uint32_t i = 0; i < range.count; ++i) {
    if (madeTaken[i]) gWorkPool.useCount[range.first + i] = 0;
  }
  return slot;
}

void SlotFailNth(SlotKind kind, std::uint32_t nth, bool persistent) {
  const int k = IndexOf(kind);
  if (k == kSlotKindCount) return;
  gSlots.requests[k] = 0;
  gSlots.rules[k] = SlotRule{.failAt = nth, .persistent = persistent};
}

std::uint32_t SlotRequests(SlotKind kind) {
  const int k = IndexOf(kind);
  return k < kSlotKindCount ? gSlots.requests[k] : 0;
}

std::uint32_t SlotFaultsFired(SlotKind kind) {
  const int k = IndexOf(kind);
  return k < kSlotKindCount ? gSlots.fired[k] : 0;
}

void SlotFaultOnFire(void (*hook)(SlotKind kind)) { gSlots.onFire = hook; }

void SlotFaultReset() { gSlots = SlotFaultState{}; }

// A request that passes the wrapper proves the wrap is in place. The probe
// asks for a kind the pool does not have: the real AllocSlot gives null for
// it silently and nothing is counted.
bool SlotFaultsAvailable() {
  constexpr auto kNoSuchKind = static_cast<SlotKind>(255);
  if (!gWrapSeen) static_cast<void>(AllocSlot(kNoSuchKind));  // null
  return gWrapSeen;
}
