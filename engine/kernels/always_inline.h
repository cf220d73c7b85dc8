// The one spelling of "this helper must melt into the loop that calls it",
// for the kernel templates: called as functions, the small helpers would
// pass whole vectors through memory. Each template includes this first and
// undefines the name at its end, so it reaches no other code.
#ifndef KERNEL_INLINE
#define KERNEL_INLINE [[gnu::always_inline]] inline
#endif
