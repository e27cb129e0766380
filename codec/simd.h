// AVX2 kernels of the transforms, chosen at run time where the processor has AVX2.
// Each gives exactly the results of the scalar transform it stands for.
#pragma once
#include <cstdint>

namespace vrl {

bool have_avx2();

// The forward transform of a block of picture bytes (samples = byte - 128), natural
// order in and out, as forward_dct() computes it.
void fdct_avx2(const uint8_t* block, int32_t* coefficients);

// Quantises 64 coefficients (natural order) in place: quantise(coefficient, step),
// with `mult` holding ceil(2^21 / step). Returns the mask of non-zero values (bit i
// for natural position i).
uint64_t quantise_avx2(const int32_t* coefficients, const int32_t* step, const int32_t* mult, int16_t* q);

// The inverse transform of dequantised coefficients (natural order) into 64 samples,
// as idct() computes it; only the first `rows` rows and `cols` columns may be non-zero.
void idct_avx2(const int32_t* coefficients, int rows, int cols, uint8_t* out);

}  // namespace vrl
