// The one list of the kernel sets and carry walks this source builds. The
// build reads it (engine/CMakeLists.txt) and compiles one unit per entry with
// the entry's flags; the engine makes its enum, its kernel-set table and its
// walk table from it by defining the two macros before including it. Each
// entry stays on one line, which is how the build finds it.
//
// FFT_CARRY_WALK(name, lanes, target, flags): the walk CarryWalk<name> on
// vectors of `lanes` 32-bit lanes (carry_walk_lanes.h).
// FFT_KERNEL_SET(name, lanes, walk, target, use, flags): the kernels
// kFftKernels<name> on vectors of `lanes` doubles (fft_kernels_impl.h),
// paired with the carry walk named `walk`.
// - target: ANY for every target's default instructions, X86 for units built
//   for x86-64 only, with the flags given; the processor must have what they
//   enable (ProcessorRuns<name> in fft_kernel_sets.cpp says so).
// - use: PROGRAM for a set a run may pick, fully optimised; TESTS for one
//   only the tests pick, built lightly optimised.
// Kernel sets come widest first: the engine picks the first one marked
// PROGRAM that the processor runs.
//
// The walks:
// - Lanes8Avx2: eight lanes, built with AVX2; only the widest kernel set's
//   processors run it, and they all have AVX2.
// - Lanes4: four lanes, which every target's default flags serve (SSE2 on
//   x86-64, NEON on aarch64, plain integers elsewhere).
// The kernel sets:
// - Avx512: eight lanes with AVX-512F and FMA, with the eight-lane walk.
// - Avx2Fma: four lanes with AVX2 and FMA, with the four-lane walk: a
//   processor with only AVX2 may carry out each 256-bit operation in two
//   halves, and then the eight-lane walk's turns of values across the halves
//   cost more than its width saves (a walk of 10000 values 6.3 against
//   6.8 us on such a processor).
// - Portable: two lanes, which every target's default flags serve (SSE2 on
//   x86-64, NEON on aarch64, plain doubles elsewhere).
// - Lanes8: the widest set's eight-lane kernels on the target's default
//   instructions, which the compiler carries out on what the target has.
//   Never picked to run the program; it lets the tests check the eight-lane
//   tiles, transposes and steps on processors without AVX-512. Vectors wider
//   than the target's pass differently between functions, which GCC notes
//   (-Wpsabi) although all of them stay inside the one unit. At full
//   optimisation its unit took a quarter of a minute to compile (under the
//   sanitizers over two minutes) against a few seconds, for a second more of
//   tests.
// FMA contraction is allowed in the wider kernels so they use it; every
// rounded value stays exact either way.
//
// clang-format off
FFT_CARRY_WALK(Lanes8Avx2, 8, X86, "-mavx2")
FFT_CARRY_WALK(Lanes4, 4, ANY, "")
FFT_KERNEL_SET(Avx512, 8, Lanes8Avx2, X86, PROGRAM, "-mavx512f -mavx2 -mfma -ffp-contract=fast")
FFT_KERNEL_SET(Avx2Fma, 4, Lanes4, X86, PROGRAM, "-mavx2 -mfma -ffp-contract=fast")
FFT_KERNEL_SET(Portable, 2, Lanes4, ANY, PROGRAM, "")
FFT_KERNEL_SET(Lanes8, 8, Lanes4, ANY, TESTS, "-Wno-psabi")
// clang-format on
