// One carry walk's unit. The build compiles it once per FFT_CARRY_WALK entry
// of kernel_set_list.h, with that entry's flags, defining CARRY_WALK_NAME (its
// name) and CARRY_WALK_LANES (its lane count).
#include "engine/kernels/carry_walk_lanes.h"
