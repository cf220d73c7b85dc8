// Reserving the arena and handing slots out and back.
#include "storage/work_pool.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "diagnostics/diag_log.h"
#include "platform/platform.h"

namespace {

// Constant-initialised, so start-up code in any translation unit can use it.
constinit WorkPool gWorkPool;
// Null in the program; a test's filter of the slot requests otherwise.
constinit SlotRequestFilter gSlotFilter = nullptr;

// Counter index of large slot j (1..20).
std::uint32_t LargeCounter(std::uint32_t j) {
  return kSmallSlotCount + kLargeSlotCount - j;
}

Digit* LargeSlotAddress(std::uint32_t j) {
  return gWorkPool.end - std::size_t{kLargeSlotBytes} * j;
}

// Large slot number j of a slot start, or 0 when p is not one.
std::uint32_t LargeSlotNumber(const Digit* p) {
  if (p == nullptr || p < gWorkPool.base || p >= gWorkPool.end) return 0;
  const auto fromEnd = static_cast<std::uint32_t>(gWorkPool.end - p);
  if (fromEnd % kLargeSlotBytes != 0) return 0;
  const std::uint32_t j = fromEnd / kLargeSlotBytes;
  return j <= kLargeSlotCount ? j : 0;
}

// Small slot number i + 1 of a slot start, or 0 when p is not one.
std::uint32_t SmallSlotNumber(const Digit* p) {
  if (p == nullptr || p < gWorkPool.base || p >= gWorkPool.end) return 0;
  const auto offset = static_cast<std::uint32_t>(p - gWorkPool.base);
  if (offset % kSmallSlotBytes != 0) return 0;
  const std::uint32_t i = offset / kSmallSlotBytes;
  return i < kSmallSlotCount ? i + 1 : 0;
}

// Counters are 8-bit and stop at both ends instead of wrapping: an extra
// release of a free slot leaves it free rather than taken forever at 255,
// and a 256th holder is not counted rather than turning the slot free at 0.
// Stopping cannot tell a mistaken release from a true one, though: an extra
// release of a slot in use, or the last counted release of one shared more
// than 255 times, makes it look free while a holder still has it.
void Raise(std::uint8_t* counter) {
  if (*counter < 255) ++*counter;
}
void Lower(std::uint8_t* counter) {
  if (*counter > 0) --*counter;
}

// Raises the high-water mark of large slots taken at once, from the counters.
void NoteLargeSlotsTaken() {
  std::uint8_t taken = 0;
  for (std::uint32_t j = 1; j <= kLargeSlotCount; ++j) {
    if (gWorkPool.useCount[LargeCounter(j)] != 0) ++taken;
  }
  gWorkPool.peakLargeSlotsTaken =
      std::max(gWorkPool.peakLargeSlotsTaken, taken);
}

// A refused request finds no slot free: null, with the pool's record.
Digit* NoSlotFree(const LogMessage& record) {
  WriteLogRecord(record);
  return nullptr;
}

Digit* TakeSmallSlot() {
  for (std::uint32_t i = 0; i < kSmallSlotCount; ++i) {
    if (gWorkPool.useCount[i] != 0) continue;
    gWorkPool.useCount[i] = 1;
    Digit* slot = gWorkPool.base + std::size_t{kSmallSlotBytes} * i;
    std::memset(slot, 0, kSmallSlotBytes);
    return slot;
  }
  return NoSlotFree(kNoSmallSlot);
}

Digit* TakeLargeSlot() {
  for (std::uint32_t j = 1; j <= kLargeSlotCount; ++j) {
    if (gWorkPool.useCount[LargeCounter(j)] != 0) continue;
    gWorkPool.useCount[LargeCounter(j)] = 1;
    NoteLargeSlotsTaken();
    Digit* slot = LargeSlotAddress(j);
    std::memset(slot, 0, kLargeSlotBytes);
    return slot;
  }
  return NoSlotFree(kNoLargeSlot);
}

}  // namespace

void InitWorkPool() {
  gWorkPool = WorkPool{};
  gWorkPool.size = kWorkPoolBytes;
  gWorkPool.base = static_cast<Digit*>(PlatLocalAlloc(kWorkPoolBytes, true));
  if (gWorkPool.base == nullptr) {
    WriteLogRecord(kPoolArenaMissing);
    return;
  }
  gWorkPool.end = gWorkPool.base + kWorkPoolBytes;
  gWorkPool.ready = true;
}

void ReleaseWorkPool() {
  if (gWorkPool.base != nullptr) PlatLocalFree(gWorkPool.base);
  gWorkPool.base = nullptr;
  gWorkPool.end = nullptr;
  gWorkPool.ready = false;
}

bool WorkPoolReady() noexcept { return gWorkPool.ready; }

const WorkPool& ViewWorkPool() noexcept { return gWorkPool; }

// The filter sees every request of a slot kind, also while the pool is not
// ready (which then gives null silently either way).
Digit* AllocSlot(SlotKind kind) {
  if (kind != SlotKind::kSmall && kind != SlotKind::kLarge) return nullptr;
  const bool refused = gSlotFilter != nullptr && gSlotFilter(kind);
  if (!gWorkPool.ready) return nullptr;
  if (kind == SlotKind::kSmall) {
    return refused ? NoSlotFree(kNoSmallSlot) : TakeSmallSlot();
  }
  return refused ? NoSlotFree(kNoLargeSlot) : TakeLargeSlot();
}

void SetSlotRequestFilter(SlotRequestFilter filter) noexcept {
  gSlotFilter = filter;
}

ScratchBlock TakeScratchBlock(const LogMessage& missing) {
  ScratchBlock block(AllocSlot(SlotKind::kSmall));
  if (block.Empty()) WriteLogRecord(missing);
  return block;
}

void ShareSlot(Digit* slot) noexcept {
  const std::uint32_t j = LargeSlotNumber(slot);
  if (j != 0) Raise(&gWorkPool.useCount[LargeCounter(j)]);
}

void FreeSlot(Digit* slot, SlotKind kind) noexcept {
  if (kind == SlotKind::kSmall) {
    const std::uint32_t i = SmallSlotNumber(slot);
    if (i != 0) Lower(&gWorkPool.useCount[i - 1]);
  } else if (kind == SlotKind::kLarge) {
    const std::uint32_t j = LargeSlotNumber(slot);
    if (j == 0) return;
    std::uint8_t& counter = gWorkPool.useCount[LargeCounter(j)];
    Lower(&counter);
  }
}
