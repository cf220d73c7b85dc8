// The working-memory pool: one fixed 203000-byte arena cut into 30 small slots
// of 100 bytes (scratch blocks for the digit walks) and 20 large slots of
// 10000 bytes (the digit stores of long numbers).
//
// Layout: small slot i at offset 100*i (0..2999); large slot j (1..20) at
// offset 203000 - 10000*j, so large slot 1 is the topmost and large slot 20
// starts right after the last small slot. Every byte belongs to one slot.
// Each slot has an 8-bit use counter (entries 0..29 small, 50-j for large slot
// j); a slot is free when its counter is 0, and is zeroed when handed out.
#pragma once

#include <cstdint>

#include "diagnostics/log_messages.h"
#include "platform/owned_block.h"
#include "storage/digit.h"

inline constexpr std::uint32_t kSmallSlotBytes = 100;
inline constexpr std::uint32_t kSmallSlotCount = 30;
inline constexpr std::uint32_t kLargeSlotBytes = 10000;
inline constexpr std::uint32_t kLargeSlotCount = 20;
inline constexpr std::uint32_t kWorkPoolBytes =
    kSmallSlotCount * kSmallSlotBytes + kLargeSlotCount * kLargeSlotBytes;
static_assert(kWorkPoolBytes == 203000);

// Slot kinds for AllocSlot and FreeSlot.
enum class SlotKind : std::uint8_t {
  kSmall,
  kLarge,
};

// What tests read of the pool (ViewWorkPool); the program itself asks only
// WorkPoolReady.
struct WorkPool {
  Digit* base = nullptr;  // null when the arena could not be reserved
  Digit* end = nullptr;   // base + size
  std::uint32_t size = 0;
  std::uint8_t useCount[kSmallSlotCount + kLargeSlotCount] = {};
  bool ready = false;
  // The most large slots taken at once since the arena was reserved: how much
  // of the pool a run needed.
  std::uint8_t peakLargeSlotsTaken = 0;
};

// Reserves the arena (a start-up step). On failure it logs and leaves the
// pool not ready; the entry function then ends the run.
void InitWorkPool();
// Gives the arena back (a shutdown step); every slot goes with it.
void ReleaseWorkPool();
// True while the arena is reserved.
[[nodiscard]] bool WorkPoolReady() noexcept;
// The pool as it stands, read-only: the arena, the use counters, the peak.
[[nodiscard]] const WorkPool& ViewWorkPool() noexcept;

// The lowest free slot of the kind, zero-filled, or null (logged) when all are
// taken. Any other kind, or a pool that is not ready, gives null silently.
[[nodiscard]] Digit* AllocSlot(SlotKind kind);
// One more holder of a large slot.
void ShareSlot(Digit* slot) noexcept;
// One holder less; null or an unknown kind changes nothing. Never fails, so a
// number's end can always give its slot back.
void FreeSlot(Digit* slot, SlotKind kind) noexcept;

// A test seam over the slot requests: while a filter is set, every request
// for a small or a large slot asks it first, and a request it refuses (true)
// meets the pool as if every slot of the kind were taken: null, with the
// pool's own record. The program never sets one.
using SlotRequestFilter = bool (*)(SlotKind kind);
void SetSlotRequestFilter(SlotRequestFilter filter) noexcept;

// Gives a scratch block's small slot back to the pool.
inline void GiveBackScratchSlot(Digit* slot) noexcept {
  FreeSlot(slot, SlotKind::kSmall);
}
// A small slot held for a digit walk: it goes back when its holder ends, or
// at Release. Empty when none could be had; Get gives its kSmallSlotBytes
// bytes, zeroed when it was taken.
using ScratchBlock = OwnedBlock<Digit, GiveBackScratchSlot>;

// Takes a scratch block; when none is free, logs `missing` after the pool's
// own record and gives an empty holder.
[[nodiscard]] ScratchBlock TakeScratchBlock(const LogMessage& missing);
