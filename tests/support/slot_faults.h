// Failing the pool's slot requests from tests. A slot request is no platform
// call, so it has a seam of its own: the pool's request filter
// (SetSlotRequestFilter), which every function below installs. When a rule
// fires, the request meets the pool as if every slot of its kind were taken,
// so the product writes its own record for an exhausted pool.
#pragma once

#include <cstdint>

#include "storage/work_pool.h"

// The slot kinds as AllocSlot knows them: SlotKind::kSmall (0) and
// SlotKind::kLarge (1).
inline constexpr int kSlotKindCount = 2;

// Makes the nth request for a slot of the kind (counted from now, 1-based)
// find none free; with persistent, every request from the nth on.
void SlotFailNth(SlotKind kind, std::uint32_t nth, bool persistent = false);
// Requests of the kind seen, and refusals made, since the last reset.
std::uint32_t SlotRequests(SlotKind kind);
std::uint32_t SlotFaultsFired(SlotKind kind);
// Calls hook each time a rule refuses a request, before the pool answers it.
// SlotFaultReset removes it.
void SlotFaultOnFire(void (*hook)(SlotKind kind));
// Disarms every rule and clears every count.
void SlotFaultReset();
// True once the filter is installed: then rules can fire.
bool SlotFaultsAvailable();

// While one lives, slot requests pass the filter unseen: not counted, never
// refused (a test holding slots before a run it counts).
class SlotFaultsPaused {
 public:
  SlotFaultsPaused();
  ~SlotFaultsPaused();
  SlotFaultsPaused(const SlotFaultsPaused&) = delete;
  SlotFaultsPaused& operator=(const SlotFaultsPaused&) = delete;
};
