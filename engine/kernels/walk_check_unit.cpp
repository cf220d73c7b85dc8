// One carry walk's vocabulary check. The build compiles it once per
// FFT_CARRY_WALK entry of kernel_set_list.h, with that entry's
// instruction-set flags, defining CARRY_WALK_NAME and CARRY_WALK_LANES as for
// the walk; only the tests link it.
#define CARRY_WALK_JOIN_NAMES(a, b) a##b
#define CARRY_WALK_JOINED(a, b) CARRY_WALK_JOIN_NAMES(a, b)
#define CARRY_WALK_NAMESPACE CARRY_WALK_JOINED(carry_walk_, CARRY_WALK_NAME)

#include "engine/kernels/fft_kernels.h"
#include "engine/kernels/vector_lanes_int_check.h"

const char* CARRY_WALK_JOINED(CarryWalkVocabularyFault, CARRY_WALK_NAME)() {
  return CARRY_WALK_NAMESPACE::VocabularyFault();
}
