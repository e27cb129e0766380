// Hot loops are built twice, for AVX2 and for the baseline, and the right one is
// chosen when the library loads. Both give the same results: the loops are integer
// arithmetic only. The sanitizer and fuzz builds keep both, so that the kernels the
// normal build ships are the ones checked there.
#pragma once

#if defined(__x86_64__) && !defined(KX_NO_CLONES)
#define KX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KX_VECTOR_CLONES
#endif

// A whole hot path built a second time for AVX2 with BMI2 (shifts by a register count
// and bit-field extraction in one instruction each): the marked function has everything
// it calls inlined and is compiled for those extensions; callers pick it at run time
// through have_avx2_bmi2() (simd.h).
#if defined(__x86_64__) && !defined(KX_NO_CLONES)
#define KX_HAVE_BMI2_PATH 1
#define KX_BMI2_PATH __attribute__((flatten, target("avx2,bmi,bmi2,lzcnt,popcnt")))
#else
#define KX_HAVE_BMI2_PATH 0
#endif
