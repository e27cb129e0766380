// Hot loops are built twice, for AVX2 and for the baseline, and the right one is
// chosen when the library loads. Both give the same results: the loops are integer
// arithmetic only.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_NO_CLONES 1
#endif
#endif

#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !defined(KX_NO_CLONES)
#define KX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KX_VECTOR_CLONES
#endif
