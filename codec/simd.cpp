#include "codec/simd.h"

#include "codec/vrltables.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define KX_AVX2 __attribute__((target("avx2")))
#endif

namespace vrl {

#if defined(__x86_64__)

namespace {
// The kernels that tests have switched off.
struct KernelSwitches {
  bool avx2_off = false;
  bool bmi2_off = false;
} kernel_switches;
}  // namespace

// LZCNT (CPUID 0x80000001, ECX bit 5), asked directly: not every compiler's
// __builtin_cpu_supports knows it.
static bool has_lzcnt() {
  unsigned eax, ebx, ecx, edx;
  return __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) && (ecx & (1u << 5));
}

bool have_avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && !kernel_switches.avx2_off;
}

bool have_avx2_bmi2() {
  static const bool bmi2 = __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("bmi") &&
                           has_lzcnt() && __builtin_cpu_supports("popcnt");
  return bmi2 && !kernel_switches.bmi2_off && have_avx2();
}

void set_avx2_disabled(bool disabled) { kernel_switches.avx2_off = disabled; }
void set_bmi2_disabled(bool disabled) { kernel_switches.bmi2_off = disabled; }

namespace {

// Transposes eight rows of eight 32-bit values in place.
KX_AVX2 inline void transpose8(__m256i* r) {
  __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
  __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
  __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
  __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
  __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}


// Two 16-bit values per 32-bit lane: lo in the low half, hi in the high half.
KX_AVX2 inline __m256i pair(__m256i lo, __m256i hi) {
  return _mm256_blend_epi16(lo, _mm256_slli_epi32(hi, 16), 0xAA);
}
// Weights (k_lo, k_hi) for _mm256_madd_epi16 over such pairs.
KX_AVX2 inline __m256i weights(int k_lo, int k_hi) {
  return _mm256_set1_epi32(int(uint32_t(uint16_t(k_hi)) << 16 | uint16_t(k_lo)));
}

// One forward pass over eight lanes: x[0..7] in, X[0..7] out, except that X[0] and
// X[4] are left as a0 + a1 and a0 - a1, without the factor 4,096, which the callers
// fold into their scaling. The differences and the even sums a3, a2 fit 16 bits in
// both passes (samples -128..127, or 0..255, in the first; its results, -8,192..8,128,
// in the second: |d| <= 16,320, |a3|, |a2| <= 32,640), so their products are taken as
// 16-bit multiply-adds of pairs.
KX_AVX2 inline void fdct_pass16(const __m256i* x, __m256i* X) {
  __m256i s07 = _mm256_add_epi32(x[0], x[7]), d07 = _mm256_sub_epi32(x[0], x[7]);
  __m256i s16 = _mm256_add_epi32(x[1], x[6]), d16 = _mm256_sub_epi32(x[1], x[6]);
  __m256i s25 = _mm256_add_epi32(x[2], x[5]), d25 = _mm256_sub_epi32(x[2], x[5]);
  __m256i s34 = _mm256_add_epi32(x[3], x[4]), d34 = _mm256_sub_epi32(x[3], x[4]);
  __m256i a0 = _mm256_add_epi32(s07, s34), a3 = _mm256_sub_epi32(s07, s34);
  __m256i a1 = _mm256_add_epi32(s16, s25), a2 = _mm256_sub_epi32(s16, s25);
  X[0] = _mm256_add_epi32(a0, a1);
  X[4] = _mm256_sub_epi32(a0, a1);
  __m256i p32 = pair(a3, a2);
  X[2] = _mm256_madd_epi16(p32, weights(5352, 2217));
  X[6] = _mm256_madd_epi16(p32, weights(2217, -5352));
  __m256i pa = pair(d07, d16), pb = pair(d25, d34);
  X[1] = _mm256_add_epi32(_mm256_madd_epi16(pa, weights(5681, 4816)), _mm256_madd_epi16(pb, weights(3218, 1130)));
  X[3] = _mm256_add_epi32(_mm256_madd_epi16(pa, weights(4816, -1130)), _mm256_madd_epi16(pb, weights(-5681, -3218)));
  X[5] = _mm256_add_epi32(_mm256_madd_epi16(pa, weights(3218, -5681)), _mm256_madd_epi16(pb, weights(1130, 4816)));
  X[7] = _mm256_add_epi32(_mm256_madd_epi16(pa, weights(1130, -3218)), _mm256_madd_epi16(pb, weights(4816, -5681)));
}

// The inverse pass for inputs that fit 16 bits: the same sums, as multiply-adds of
// pairs (X0, X4), (X2, X6), (X1, X3) and (X5, X7).
KX_AVX2 inline void idct_pass16(const __m256i* X, __m256i* x) {
  __m256i p04 = pair(X[0], X[4]), p26 = pair(X[2], X[6]), p13 = pair(X[1], X[3]), p57 = pair(X[5], X[7]);
  __m256i e0 = _mm256_madd_epi16(p04, weights(32, 32)), e1 = _mm256_madd_epi16(p04, weights(32, -32));
  __m256i a = _mm256_madd_epi16(p26, weights(42, 17)), b = _mm256_madd_epi16(p26, weights(17, -42));
  __m256i o0 = _mm256_add_epi32(_mm256_madd_epi16(p13, weights(44, 38)), _mm256_madd_epi16(p57, weights(25, 9)));
  __m256i o1 = _mm256_add_epi32(_mm256_madd_epi16(p13, weights(38, -9)), _mm256_madd_epi16(p57, weights(-44, -25)));
  __m256i o2 = _mm256_add_epi32(_mm256_madd_epi16(p13, weights(25, -44)), _mm256_madd_epi16(p57, weights(9, 38)));
  __m256i o3 = _mm256_add_epi32(_mm256_madd_epi16(p13, weights(9, -25)), _mm256_madd_epi16(p57, weights(38, -44)));
  __m256i ea0 = _mm256_add_epi32(e0, a), ea1 = _mm256_sub_epi32(e0, a);
  __m256i eb0 = _mm256_add_epi32(e1, b), eb1 = _mm256_sub_epi32(e1, b);
  x[0] = _mm256_add_epi32(ea0, o0);
  x[7] = _mm256_sub_epi32(ea0, o0);
  x[1] = _mm256_add_epi32(eb0, o1);
  x[6] = _mm256_sub_epi32(eb0, o1);
  x[2] = _mm256_add_epi32(eb1, o2);
  x[5] = _mm256_sub_epi32(eb1, o2);
  x[3] = _mm256_add_epi32(ea1, o3);
  x[4] = _mm256_sub_epi32(ea1, o3);
}

// The same pass when X4..X7 are all zero: pairs (X0, X2) and (X1, X3) only.
KX_AVX2 inline void idct_pass16_low(const __m256i* X, __m256i* x) {
  __m256i p02 = pair(X[0], X[2]), p13 = pair(X[1], X[3]);
  __m256i ea0 = _mm256_madd_epi16(p02, weights(32, 42)), ea1 = _mm256_madd_epi16(p02, weights(32, -42));
  __m256i eb0 = _mm256_madd_epi16(p02, weights(32, 17)), eb1 = _mm256_madd_epi16(p02, weights(32, -17));
  __m256i o0 = _mm256_madd_epi16(p13, weights(44, 38)), o1 = _mm256_madd_epi16(p13, weights(38, -9));
  __m256i o2 = _mm256_madd_epi16(p13, weights(25, -44)), o3 = _mm256_madd_epi16(p13, weights(9, -25));
  x[0] = _mm256_add_epi32(ea0, o0);
  x[7] = _mm256_sub_epi32(ea0, o0);
  x[1] = _mm256_add_epi32(eb0, o1);
  x[6] = _mm256_sub_epi32(eb0, o1);
  x[2] = _mm256_add_epi32(eb1, o2);
  x[5] = _mm256_sub_epi32(eb1, o2);
  x[3] = _mm256_add_epi32(ea1, o3);
  x[4] = _mm256_sub_epi32(ea1, o3);
}

KX_AVX2 inline __m256i clamp(__m256i v, int lo, int hi) {
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_set1_epi32(lo)), _mm256_set1_epi32(hi));
}

// Packs sixteen values to 16 bits in order, stores them times 2^scale at q and returns
// them packed (not multiplied).
KX_AVX2 inline __m256i pack_store(__m256i v0, __m256i v1, __m128i scale, int16_t* q) {
  __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(v0, v1), 0xD8);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), _mm256_sll_epi16(packed, scale));
  return packed;
}

// The mask of the non-zero entries of 64 packed values, a bit per entry.
KX_AVX2 inline uint64_t nonzero_mask(const __m256i* packed) {
  const __m256i zero = _mm256_setzero_si256();
  uint64_t zeros = 0;
  for (int i = 0; i < 2; ++i) {
    __m256i a = _mm256_cmpeq_epi16(packed[2 * i], zero), b = _mm256_cmpeq_epi16(packed[2 * i + 1], zero);
    __m256i bytes = _mm256_permute4x64_epi64(_mm256_packs_epi16(a, b), 0xD8);
    zeros |= uint64_t(uint32_t(_mm256_movemask_epi8(bytes))) << (32 * i);
  }
  return ~zeros;
}

// Quantises eight vectors of 32-bit coefficients (f[k] goes to q_t[8k..8k+7]), each
// value times 2^scale, and returns the mask of the nonzero results, a bit per entry of
// q_t.
KX_AVX2 inline uint64_t quantise_rows(const __m256i* f, const int32_t* half_t, const int32_t* mult_t,
                                      int16_t* q_t, int scale) {
  const __m128i times = _mm_cvtsi32_si128(scale);
  __m256i packed[4];
  for (int i = 0; i < 4; ++i) {
    __m256i v[2];
    for (int h = 0; h < 2; ++h) {
      int k = 2 * i + h;
      __m256i half = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(half_t + 8 * k));
      __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mult_t + 8 * k));
      __m256i n = _mm256_add_epi32(_mm256_abs_epi32(f[k]), half);
      v[h] = _mm256_sign_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(n, m), 21), f[k]);
    }
    packed[i] = pack_store(v[0], v[1], times, q_t + 16 * i);
  }
  return nonzero_mask(packed);
}

// The same where every step is 1: the coefficients are the values.
KX_AVX2 inline uint64_t store_rows(const __m256i* f, int16_t* q_t, int scale) {
  const __m128i times = _mm_cvtsi32_si128(scale);
  __m256i packed[4];
  for (int i = 0; i < 4; ++i) packed[i] = pack_store(f[2 * i], f[2 * i + 1], times, q_t + 16 * i);
  return nonzero_mask(packed);
}

}  // namespace

KX_AVX2 uint64_t fdct_quantise_avx2(const uint8_t* block, const int32_t* half_t, const int32_t* mult_t,
                                   int16_t* q_t, int scale) {
  __m256i r[8], X[8];
  // The samples as they are, 0..255: 128 less in each would take 8,192 from the first
  // row's sums, which is what is taken away there.
  for (int i = 0; i < 8; ++i)
    r[i] = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + 8 * i)));
  fdct_pass16(r, X);
  // (4,096 y + 256) >> 9 is 8 y: X[0] and X[4] need no rounding.
  X[0] = _mm256_sub_epi32(_mm256_slli_epi32(X[0], 3), _mm256_set1_epi32(8192));
  X[4] = _mm256_slli_epi32(X[4], 3);
  const __m256i r9 = _mm256_set1_epi32(256), r20 = _mm256_set1_epi32(1 << 19), r8 = _mm256_set1_epi32(128);
  for (int k : {1, 2, 3, 5, 6, 7}) X[k] = _mm256_srai_epi32(_mm256_add_epi32(X[k], r9), 9);
  transpose8(X);
  fdct_pass16(X, r);  // r[k] lane j: the coefficient of row j, column k
  // (4,096 y + 2^19) >> 20 is (y + 128) >> 8.
  for (int k : {0, 4}) r[k] = _mm256_srai_epi32(_mm256_add_epi32(r[k], r8), 8);
  for (int k : {1, 2, 3, 5, 6, 7}) r[k] = _mm256_srai_epi32(_mm256_add_epi32(r[k], r20), 20);
  return half_t ? quantise_rows(r, half_t, mult_t, q_t, scale) : store_rows(r, q_t, scale);
}

KX_AVX2 uint64_t quantise_avx2(const int16_t* coef_t, const int32_t* half_t, const int32_t* mult_t, int16_t* q_t,
                               int scale) {
  __m256i f[8];
  for (int k = 0; k < 8; ++k)
    f[k] = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coef_t + 8 * k)));
  return half_t ? quantise_rows(f, half_t, mult_t, q_t, scale) : store_rows(f, q_t, scale);
}

KX_AVX2 void idct_avx2(const int32_t* values, const int32_t* steps, int rows, int cols, uint8_t* out) {
  __m256i X[8], x[8];
  for (int i = 0; i < 8; ++i) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + 8 * i));
    __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps + 8 * i));
    X[i] = clamp(_mm256_mullo_epi32(v, q), -256, 255);
  }
  // Lanes are columns: row n of the intermediate block. Both passes take values in
  // -256..255, which fit the 16-bit multiply-adds.
  if (rows <= 4) idct_pass16_low(X, x);
  else idct_pass16(X, x);
  for (int n = 0; n < 8; ++n) x[n] = clamp(_mm256_srai_epi32(x[n], 5), -256, 255);
  transpose8(x);  // lanes become rows; columns 4..7 are zero when cols <= 4
  if (cols <= 4) idct_pass16_low(x, X);
  else idct_pass16(x, X);
  for (int n = 0; n < 8; ++n) X[n] = _mm256_srai_epi32(X[n], 6);
  transpose8(X);  // X[row] holds that row's samples
  // The values fit 16 bits (|x| < 2^17 before the shift), so clamping to -128..127 and
  // adding 128 is adding 128 and saturating to a byte.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i centre = _mm256_set1_epi16(128);
  for (int half = 0; half < 2; ++half) {
    const __m256i* v = X + 4 * half;
    __m256i p01 = _mm256_add_epi16(_mm256_packs_epi32(v[0], v[1]), centre);
    __m256i p23 = _mm256_add_epi16(_mm256_packs_epi32(v[2], v[3]), centre);
    __m256i b = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p01, p23), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * half), b);
  }
}

#else

bool have_avx2() { return false; }
bool have_avx2_bmi2() { return false; }
void set_avx2_disabled(bool) {}
void set_bmi2_disabled(bool) {}
uint64_t fdct_quantise_avx2(const uint8_t*, const int32_t*, const int32_t*, int16_t*, int) { return 0; }
uint64_t quantise_avx2(const int16_t*, const int32_t*, const int32_t*, int16_t*, int) { return 0; }
void idct_avx2(const int32_t*, const int32_t*, int, int, uint8_t*) {}

#endif

}  // namespace vrl
