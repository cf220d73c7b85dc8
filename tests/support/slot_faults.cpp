// The counting filter of the slot requests and its rules.
#include "tests/support/slot_faults.h"

#include "tests/support/fault_rule.h"

namespace {

struct SlotFaultState {
  FaultRule rules[kSlotKindCount];
  std::uint32_t requests[kSlotKindCount] = {};
  std::uint32_t fired[kSlotKindCount] = {};
  void (*onFire)(SlotKind kind) = nullptr;
};

constinit SlotFaultState gSlots;

// Index of the kind in the rule and count arrays; kSlotKindCount for a kind
// the pool does not have.
int IndexOf(SlotKind kind) {
  const int index = static_cast<int>(kind);
  return index < kSlotKindCount ? index : kSlotKindCount;
}

// The pool asks this before it answers a request of either kind.
bool Refuses(SlotKind kind) {
  const int k = IndexOf(kind);
  if (k == kSlotKindCount) return false;
  const std::uint32_t number = ++gSlots.requests[k];
  if (!gSlots.rules[k].Fires(number)) return false;
  ++gSlots.fired[k];
  if (gSlots.onFire != nullptr) gSlots.onFire(kind);
  return true;
}

void Install() { SetSlotRequestFilter(Refuses); }

}  // namespace

void SlotFailNth(SlotKind kind, std::uint32_t nth, bool persistent) {
  Install();
  const int k = IndexOf(kind);
  if (k == kSlotKindCount) return;
  gSlots.requests[k] = 0;
  gSlots.rules[k] = FaultRule{.failAt = nth, .persistent = persistent};
}

std::uint32_t SlotRequests(SlotKind kind) {
  const int k = IndexOf(kind);
  return k < kSlotKindCount ? gSlots.requests[k] : 0;
}

std::uint32_t SlotFaultsFired(SlotKind kind) {
  const int k = IndexOf(kind);
  return k < kSlotKindCount ? gSlots.fired[k] : 0;
}

void SlotFaultOnFire(void (*hook)(SlotKind kind)) {
  Install();
  gSlots.onFire = hook;
}

void SlotFaultReset() {
  Install();
  gSlots = SlotFaultState{};
}

bool SlotFaultsAvailable() {
  Install();
  return true;
}

SlotFaultsPaused::SlotFaultsPaused() { SetSlotRequestFilter(nullptr); }

SlotFaultsPaused::~SlotFaultsPaused() { Install(); }
