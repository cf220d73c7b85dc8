// The carry walk on eight-lane vectors, built with AVX2 enabled; used only
// with the widest kernel set, whose processors all have it.
#define CARRY_WALK_LANES 8
#define CARRY_WALK_NAME CarryWalkAvx2
#define CARRY_WALK_NAMESPACE carry_walk_avx2
#include "engine/kernels/carry_walk_lanes.h"
