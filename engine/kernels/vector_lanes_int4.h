// The carry walk's vocabulary on four 32-bit lanes (see vector_lanes_int.h):
// the 128-bit vectors every target's default flags serve. Holds the walk's SSE2
// escape: the packs that narrow lanes.
//
// What it holds: Narrow, from 32-bit to 16-bit lanes and from 16-bit to
// 8-bit lanes.
#pragma once

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace CARRY_WALK_NAMESPACE {

// The lanes of a, then b, cut to half their width. Every lane narrowed here
// holds a digit, so the x86 packs, which saturate, give the same and take
// one instruction; other targets shuffle the low halves together.
KERNEL_INLINE ShortLanes Narrow(IntLanes a, IntLanes b) {
#if defined(__SSE2__)
  return (ShortLanes)_mm_packs_epi32((__m128i)a, (__m128i)b);
#else
  return Shuffle<EvenIndex<ShortLanes>>((ShortLanes)a, (ShortLanes)b);
#endif
}
KERNEL_INLINE ByteLanes Narrow(ShortLanes a, ShortLanes b) {
#if defined(__SSE2__)
  return (ByteLanes)_mm_packs_epi16((__m128i)a, (__m128i)b);
#else
  return Shuffle<EvenIndex<ByteLanes>>((ByteLanes)a, (ByteLanes)b);
#endif
}

}  // namespace CARRY_WALK_NAMESPACE
