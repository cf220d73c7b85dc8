// The working-memory pool: arena layout, exhaustion records, shared counters,
// reuse of freed slots, and requests the pool must ignore.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "storage/work_pool.h"
#include "tests/support/fault_platform.h"
#include "tests/support/test_env.h"

namespace {

using WorkPoolTest = FrameTest;

TEST_F(WorkPoolTest, HandsOutSmallSlotsFromTheBaseAndLargeOnesFromTheTop) {
  ASSERT_TRUE(ViewWorkPool().ready);
  EXPECT_EQ(ViewWorkPool().size, 203000u);
  EXPECT_EQ(ViewWorkPool().end - ViewWorkPool().base, 203000);

  std::vector<Digit*> small;
  for (std::uint32_t i = 0; i < kSmallSlotCount; ++i) {
    small.push_back(AllocSlot(SlotKind::kSmall));
    EXPECT_EQ(small.back(), ViewWorkPool().base + 100 * i);
    EXPECT_EQ(ViewWorkPool().useCount[i], 1);
  }
  std::vector<Digit*> large;
  for (std::uint32_t j = 1; j <= kLargeSlotCount; ++j) {
    large.push_back(AllocSlot(SlotKind::kLarge));
    EXPECT_EQ(large.back(), ViewWorkPool().end - 10000 * j);
    EXPECT_EQ(ViewWorkPool().useCount[50 - j], 1);
  }
  // The last large slot starts right after the last small one.
  EXPECT_EQ(large.back(), ViewWorkPool().base + 3000);

  EXPECT_EQ(AllocSlot(SlotKind::kSmall), nullptr);
  EXPECT_EQ(AllocSlot(SlotKind::kLarge), nullptr);
  EXPECT_EQ(Records(), (std::vector<LogRecord>{
                           ErrorRecord(u"LocalAlloc() function fail 1"),
                           ErrorRecord(u"LocalAlloc() function fail 2")}));

  for (Digit* slot : small) FreeSlot(slot, SlotKind::kSmall);
  for (Digit* slot : large) FreeSlot(slot, SlotKind::kLarge);
}

TEST_F(WorkPoolTest, AFreedSlotIsHandedOutAgainZeroed) {
  const SlotKind kinds[] = {SlotKind::kSmall, SlotKind::kLarge};
  for (const SlotKind kind : kinds) {
    const std::uint32_t bytes = kind == SlotKind::kSmall ? 100 : 10000;
    Digit* first = AllocSlot(kind);
    Digit* second = AllocSlot(kind);
    for (std::uint32_t k = 0; k < bytes; ++k) first[k] = 7;
    FreeSlot(first, kind);
    Digit* again = AllocSlot(kind);
    EXPECT_EQ(again, first);
    for (std::uint32_t k = 0; k < bytes; ++k) ASSERT_EQ(again[k], 0) << k;
    FreeSlot(again, kind);
    FreeSlot(second, kind);
  }
}

TEST_F(WorkPoolTest, ASharedSlotStaysTakenUntilItsLastHolderFreesIt) {
  Digit* slot = AllocSlot(SlotKind::kLarge);
  ShareSlot(slot);
  EXPECT_EQ(ViewWorkPool().useCount[49], 2);
  FreeSlot(slot, SlotKind::kLarge);
  EXPECT_NE(AllocSlot(SlotKind::kLarge), slot) << "handed out while still held";
  FreeSlot(ViewWorkPool().end - 20000, SlotKind::kLarge);
  FreeSlot(slot, SlotKind::kLarge);
  EXPECT_EQ(AllocSlot(SlotKind::kLarge), slot);
  FreeSlot(slot, SlotKind::kLarge);
}

TEST_F(WorkPoolTest, IgnoresUnknownKindsNullAndForeignPointers) {
  EXPECT_EQ(AllocSlot(static_cast<SlotKind>(2)), nullptr);
  EXPECT_EQ(AllocSlot(static_cast<SlotKind>(255)), nullptr);
  Digit* slot = AllocSlot(SlotKind::kLarge);
  FreeSlot(nullptr, SlotKind::kLarge);
  FreeSlot(slot, static_cast<SlotKind>(2));
  FreeSlot(slot + 1, SlotKind::kLarge);  // not the start of a slot
  Digit outside[10];
  FreeSlot(outside, SlotKind::kSmall);
  ShareSlot(outside);
  EXPECT_EQ(ViewWorkPool().useCount[49], 1);
  FreeSlot(slot, SlotKind::kLarge);
  EXPECT_TRUE(Records().empty());
}

// An extra release must not wrap the 8-bit counter and make a slot look
// taken forever, and sharing stops at 255 holders instead of wrapping to 0.
TEST_F(WorkPoolTest, CountersNeitherWrapBelowZeroNorAbove255) {
  Digit* slot = AllocSlot(SlotKind::kLarge);
  FreeSlot(slot, SlotKind::kLarge);
  FreeSlot(slot, SlotKind::kLarge);
  EXPECT_EQ(ViewWorkPool().useCount[49], 0);
  slot = AllocSlot(SlotKind::kLarge);
  for (int k = 0; k < 300; ++k) ShareSlot(slot);
  EXPECT_EQ(ViewWorkPool().useCount[49], 255);
  for (int k = 0; k < 255; ++k) FreeSlot(slot, SlotKind::kLarge);
  EXPECT_EQ(ViewWorkPool().useCount[49], 0);
}

TEST_F(WorkPoolTest, AMissingArenaIsLoggedAndLeavesThePoolNotReady) {
  ReleaseWorkPool();
  FaultFailNth(FaultCall::kLocalAlloc, 1, 12);
  InitWorkPool();
  EXPECT_FALSE(ViewWorkPool().ready);
  EXPECT_EQ(ViewWorkPool().base, nullptr);
  EXPECT_EQ(AllocSlot(SlotKind::kSmall), nullptr);
  EXPECT_EQ(AllocSlot(SlotKind::kLarge), nullptr);
  EXPECT_EQ(Records(), std::vector<LogRecord>{
                           ErrorRecord(u"LocalAlloc() function fail 0")});
}

// The owner of a scratch block gives its slot back exactly once, wherever
// moves take it: a moved-from owner, or one released before, gives nothing
// back that a later holder of the same slot still has.
TEST_F(WorkPoolTest, AScratchBlockGivesItsSlotBackOnceWhereverItMoves) {
  const std::uint8_t* counters = ViewWorkPool().useCount;
  ScratchBlock first = TakeScratchBlock(kNoScratchSlot);
  ScratchBlock second = TakeScratchBlock(kNoScratchSlot);
  Digit* const slot = first.Get();
  ASSERT_EQ(slot, ViewWorkPool().base);
  {
    ScratchBlock moved(std::move(first));
    EXPECT_TRUE(first.Empty());
    EXPECT_EQ(moved.Get(), slot);
    second = std::move(moved);
    EXPECT_TRUE(moved.Empty());
    EXPECT_EQ(counters[1], 0) << "the overwritten owner's slot goes back";
  }
  EXPECT_EQ(counters[0], 1) << "a moved-from owner gave the slot back";
  second.Release();
  EXPECT_EQ(counters[0], 0);
  const ScratchBlock again = TakeScratchBlock(kNoScratchSlot);
  ASSERT_EQ(again.Get(), slot);
  second.Release();
  first.Release();
  EXPECT_EQ(counters[0], 1) << "a second release freed the new holder's slot";
  EXPECT_TRUE(Records().empty());
}

// The test seam: a refused request finds the pool as if full, with the
// pool's own record, while free slots stay free; requests of a kind the pool
// does not have never reach the filter.
TEST_F(WorkPoolTest, ARequestTheFilterRefusesMeetsAFullPool) {
  static std::vector<SlotKind> asked;
  asked.clear();
  SetSlotRequestFilter([](SlotKind kind) {
    asked.push_back(kind);
    return kind == SlotKind::kLarge;
  });
  EXPECT_EQ(AllocSlot(SlotKind::kLarge), nullptr);
  Digit* small = AllocSlot(SlotKind::kSmall);
  EXPECT_EQ(small, ViewWorkPool().base);
  EXPECT_EQ(AllocSlot(static_cast<SlotKind>(255)), nullptr);
  SetSlotRequestFilter(nullptr);

  EXPECT_EQ(asked, (std::vector<SlotKind>{SlotKind::kLarge, SlotKind::kSmall}));
  EXPECT_EQ(LargeSlotsInUse(), 0u);
  EXPECT_EQ(Records(), std::vector<LogRecord>{
                           ErrorRecord(u"LocalAlloc() function fail 2")});
  Digit* large = AllocSlot(SlotKind::kLarge);
  EXPECT_EQ(large, ViewWorkPool().end - kLargeSlotBytes);
  FreeSlot(large, SlotKind::kLarge);
  FreeSlot(small, SlotKind::kSmall);
}

}  // namespace
