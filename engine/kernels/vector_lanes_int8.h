// The carry walk's vocabulary on eight 32-bit lanes (see vector_lanes_int.h):
// the 256-bit vectors of the walk built with AVX2. Holds the walk's AVX2
// escape: the packs that narrow lanes within each 128-bit part.
//
// What it holds: Narrow, from 32-bit to 16-bit lanes and from 16-bit to
// 8-bit lanes.
#pragma once

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace CARRY_WALK_NAMESPACE {

// The lanes of a, then b, cut to half their width within each 16-byte
// part. Every lane narrowed here holds a digit, so the x86 packs, which
// saturate, give the same and take one instruction; without AVX2 the low
// halves are shuffled together.
KERNEL_INLINE ShortLanes Narrow(IntLanes a, IntLanes b) {
#if defined(__AVX2__)
  return (ShortLanes)_mm256_packs_epi32((__m256i)a, (__m256i)b);
#else
  return Shuffle<EvenIndex<ShortLanes>>((ShortLanes)a, (ShortLanes)b);
#endif
}
KERNEL_INLINE ByteLanes Narrow(ShortLanes a, ShortLanes b) {
#if defined(__AVX2__)
  return (ByteLanes)_mm256_packs_epi16((__m256i)a, (__m256i)b);
#else
  return Shuffle<EvenIndex<ByteLanes>>((ByteLanes)a, (ByteLanes)b);
#endif
}

}  // namespace CARRY_WALK_NAMESPACE
