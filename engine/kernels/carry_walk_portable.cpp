// The carry walk on four-lane vectors, which every target's default flags
// serve (SSE2 on x86-64, NEON on aarch64, plain integers elsewhere).
#define CARRY_WALK_LANES 4
#define CARRY_WALK_NAME CarryWalkPortable
#define CARRY_WALK_NAMESPACE carry_walk_portable
#include "engine/kernels/carry_walk_lanes.h"
