// AVX2 kernels of the transforms, chosen at run time where the processor has AVX2.
// Each gives exactly the results of the scalar transform it stands for.
#pragma once
#include <cstdint>

namespace vrl {

// True where the processor has AVX2 and the kernels are not switched off.
bool have_avx2();
// True where have_avx2() is and the processor has BMI2 too.
bool have_avx2_bmi2();
// Switches the AVX2 kernels off (true) or back on, so that tests cover the scalar paths.
void set_avx2_disabled(bool disabled);
// Switches the AVX2 with BMI2 build off (true) or back on, so that tests cover the AVX2
// kernels without it.
void set_bmi2_disabled(bool disabled);

// Transform and quantisation in one: the coded values of a block of picture bytes in
// transposed order (q_t[8 x column + row]), each times 2^scale (0..4; the encoder takes
// 16 x value, its tables' index), with the halves of the steps (step >> 1) and the
// multipliers (ceil(2^21 / step)) given in the same order, or both null where every
// step is 1. Returns the mask of non-zero values (bit 8 x column + row).
uint64_t fdct_quantise_avx2(const uint8_t* block, const int32_t* half_t, const int32_t* mult_t, int16_t* q_t,
                            int scale = 0);

// The quantisation alone, of coefficients already in transposed order (as
// fdct_quantise_avx2 leaves them with steps of 1): coded values and non-zero mask alike.
uint64_t quantise_avx2(const int16_t* coef_t, const int32_t* half_t, const int32_t* mult_t, int16_t* q_t,
                       int scale = 0);

// Dequantisation (value x step, clamped to -256..255) and the inverse transform of a
// block of coded values (natural order) into 64 samples, as Un_Quant and idct()
// compute them; only the first `rows` rows and `cols` columns may be non-zero.
void idct_avx2(const int32_t* values, const int32_t* steps, int rows, int cols, uint8_t* out);

}  // namespace vrl
