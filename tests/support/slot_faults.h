// Failing the pool's slot requests from tests. A slot request is no platform
// call, so the test programs that link this library have every call of
// AllocSlot from the product's other files routed through a counting wrapper
// (a link-time wrap of the symbol; see tests/CMakeLists.txt). When a rule
// fires, the wrapper marks every free slot of the kind taken for the length
// of that one request and lets the real AllocSlot run, so the product meets a
// genuinely exhausted pool and writes its own record.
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
// Calls hook each time a rule refuses a request, before the real AllocSlot
// runs. SlotFaultReset removes it.
void SlotFaultOnFire(void (*hook)(SlotKind kind));
// Disarms every rule and clears every count.
void SlotFaultReset();
// False in a program linked without the wrap: then no rule can fire.
bool SlotFaultsAvailable();
