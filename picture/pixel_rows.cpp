/*
 * Converts rows between 3-byte pixels and pixel words, and exchanges red and blue within 3-byte
 * pixels. Each conversion has a plain loop that defines the result and an SSSE3 version that must
 * give the same bytes; the red and blue exchange has an AVX2 version too. The functions at the end
 * choose a version by what the processor supports. Vector versions work in blocks of 16 or 32
 * pixels and hand the remainder to the next narrower version. On other processors the vector names
 * forward to the plain loops.
 */
#include "picture/pixel_rows.h"

#include "picture/picture.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KX_PIXEL_ROWS_X86 1
#endif

namespace picture {
namespace pixel_rows {

// The source order is blue, green, red, and the mask byte becomes 0. Bytes 10 20 30 (hex) give the
// word 0x20301000.
void bgr_to_pixels_plain(const uint8_t* p, uint32_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i, p += 3) out[i] = make_pixel(p[2], p[1], p[0]);
}

// The same bytes 10 20 30, now read as red, green, blue, give 0x20103000.
void rgb_to_pixels_plain(const uint8_t* p, uint32_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i, p += 3) out[i] = make_pixel(p[0], p[1], p[2]);
}

// The mask byte has no place in the output and is dropped, so converting back yields mask 0.
void pixels_to_bgr_plain(const uint32_t* in, uint8_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i, out += 3) {
    out[0] = pixel_blue(in[i]);
    out[1] = pixel_green(in[i]);
    out[2] = pixel_red(in[i]);
  }
}

void rgb_to_bgr_plain(const uint8_t* in, uint8_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i, in += 3, out += 3) {
    // All three bytes are read before the first is written, so in and out may be the same array.
    // The exchange is its own inverse and also turns BGR into RGB.
    uint8_t first = in[0], second = in[1], third = in[2];
    out[0] = third;
    out[1] = second;
    out[2] = first;
  }
}

#ifdef KX_PIXEL_ROWS_X86

bool have_vector() {
  // The processor is asked once, on the first call. Code marked for SSSE3 may run only where this
  // is true, since other processors lack its instructions.
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  return ssse3;
}

namespace {

// 16 pixels (48 bytes) of 3-byte pixels to 16 pixel words; `order` picks the source
// byte of each word byte (0x80: zero).
__attribute__((target("ssse3"))) inline void expand16(const uint8_t* src, uint32_t* dst, __m128i order) {
  // The three unaligned loads cover exactly the 48 source bytes, so nothing past the block is
  // read.
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
  // Each group of four pixels must start at byte 0 of its vector, because the one shuffle order
  // serves all four groups. Bytes 12..15 of a group are never picked.
  __m128i g0 = a;                          // bytes 0..11
  // Joins the last 4 bytes of a with the first 8 of b, which is where the fifth to eighth pixels
  // lie.
  __m128i g1 = _mm_alignr_epi8(b, a, 12);  // bytes 12..23
  __m128i g2 = _mm_alignr_epi8(c, b, 8);   // bytes 24..35
  __m128i g3 = _mm_srli_si128(c, 4);       // bytes 36..47
  auto* d = reinterpret_cast<__m128i*>(dst);
  _mm_storeu_si128(d, _mm_shuffle_epi8(g0, order));
  _mm_storeu_si128(d + 1, _mm_shuffle_epi8(g1, order));
  _mm_storeu_si128(d + 2, _mm_shuffle_epi8(g2, order));
  _mm_storeu_si128(d + 3, _mm_shuffle_epi8(g3, order));
}

// Word bytes (little-endian): 0 mask, 1 blue, 2 red, 3 green.
#define KX_WORDS(b0, b1, b2)                                                                            \
  _mm_setr_epi8(char(0x80), (b0), (b1), (b2), char(0x80), (b0) + 3, (b1) + 3, (b2) + 3, char(0x80), \
                (b0) + 6, (b1) + 6, (b2) + 6, char(0x80), (b0) + 9, (b1) + 9, (b2) + 9)

}  // namespace

__attribute__((target("ssse3"))) void bgr_to_pixels_vector(const uint8_t* p, uint32_t* out, size_t n) {
  // The offsets follow the word's byte order after the mask: blue at 0, red at 2, green at 1.
  // KX_WORDS adds 3 for each further pixel.
  const __m128i order = KX_WORDS(0, 2, 1);  // blue, red, green from B G R
  size_t i = 0;
  // With n = 35, two blocks cover 32 pixels and the plain loop does the last 3; below 16 it does
  // them all.
  for (; i + 16 <= n; i += 16) expand16(p + 3 * i, out + i, order);
  bgr_to_pixels_plain(p + 3 * i, out + i, n - i);
}

__attribute__((target("ssse3"))) void rgb_to_pixels_vector(const uint8_t* p, uint32_t* out, size_t n) {
  // Only the red and blue offsets differ from the BGR order; green is the middle byte in both.
  const __m128i order = KX_WORDS(2, 0, 1);  // blue, red, green from R G B
  size_t i = 0;
  for (; i + 16 <= n; i += 16) expand16(p + 3 * i, out + i, order);
  rgb_to_pixels_plain(p + 3 * i, out + i, n - i);
}

#undef KX_WORDS

__attribute__((target("ssse3"))) void pixels_to_bgr_vector(const uint32_t* in, uint8_t* out, size_t n) {
  // Blue, green, red of each word to the low 12 bytes.
  const __m128i order = _mm_setr_epi8(1, 3, 2, 5, 7, 6, 9, 11, 10, 13, 15, 14, char(0x80), char(0x80),
                                      char(0x80), char(0x80));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const auto* s = reinterpret_cast<const __m128i*>(in + i);
    // Each shuffle packs four words into 12 bytes and clears the top 4, so that the pieces can be
    // joined with OR.
    __m128i s0 = _mm_shuffle_epi8(_mm_loadu_si128(s), order);
    __m128i s1 = _mm_shuffle_epi8(_mm_loadu_si128(s + 1), order);
    __m128i s2 = _mm_shuffle_epi8(_mm_loadu_si128(s + 2), order);
    __m128i s3 = _mm_shuffle_epi8(_mm_loadu_si128(s + 3), order);
    auto* d = reinterpret_cast<__m128i*>(out + 3 * i);
    // The 4 x 12 bytes close up to 48: all of s0 and the first 4 bytes of s1, then 8 of s1 and 8
    // of s2, then 4 of s2 and all of s3.
    _mm_storeu_si128(d, _mm_or_si128(s0, _mm_slli_si128(s1, 12)));
    _mm_storeu_si128(d + 1, _mm_or_si128(_mm_srli_si128(s1, 4), _mm_slli_si128(s2, 8)));
    _mm_storeu_si128(d + 2, _mm_or_si128(_mm_srli_si128(s2, 8), _mm_slli_si128(s3, 4)));
  }
  pixels_to_bgr_plain(in + i, out + 3 * i, n - i);
}

namespace {

// Shuffle masks that exchange the first and last byte of each pixel over 48 bytes (16
// pixels in three vectors): kSwapMasks.m[v][u] picks the bytes of output vector v that
// come from input vector u (0x80 elsewhere).
struct SwapMasks {
  uint8_t m[3][3][16];
};
// Evaluated by the compiler for the constant below, so the table costs no work at run time.
constexpr SwapMasks make_swap_masks() {
  SwapMasks s{};
  for (int v = 0; v < 3; ++v)
    for (int u = 0; u < 3; ++u)
      for (int i = 0; i < 16; ++i) {
        int out = 16 * v + i;
        // Keeps the pixel and mirrors the position within it. Output byte 15 starts pixel 5, so it
        // comes from source byte 17.
        int src = 3 * (out / 3) + (2 - out % 3);
        // For source byte 17 that is vector 1, byte 1: m[0][1][15] is 1, while m[0][0][15] and
        // m[0][2][15] are 0x80 and yield zero.
        s.m[v][u][i] = uint8_t(src / 16 == u ? src % 16 : 0x80);
      }
  return s;
}
constexpr SwapMasks kSwapMasks = make_swap_masks();

__attribute__((target("ssse3"))) inline __m128i mask_of(int v, int u) {
  // An unaligned load, since the byte table promises no 16-byte alignment.
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSwapMasks.m[v][u]));
}

}  // namespace

__attribute__((target("ssse3"))) void rgb_to_bgr_vector(const uint8_t* in, uint8_t* out, size_t n) {
  // Masks (0, 2) and (2, 0) are left out because a byte moves at most two places: the first output
  // vector needs nothing from the third input, nor the third from the first.
  const __m128i m00 = mask_of(0, 0), m01 = mask_of(0, 1);
  const __m128i m10 = mask_of(1, 0), m11 = mask_of(1, 1), m12 = mask_of(1, 2);
  const __m128i m21 = mask_of(2, 1), m22 = mask_of(2, 2);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const auto* s = reinterpret_cast<const __m128i*>(in + 3 * i);
    // All three loads come before any store, so that `out` may be `in`.
    __m128i a = _mm_loadu_si128(s), b = _mm_loadu_si128(s + 1), c = _mm_loadu_si128(s + 2);
    // Each output byte is picked from one input and is zero in the other shuffles, so OR merges
    // them.
    __m128i o0 = _mm_or_si128(_mm_shuffle_epi8(a, m00), _mm_shuffle_epi8(b, m01));
    // The middle vector needs all three inputs: its byte 1 is source byte 15, from a, and its byte
    // 14 is source byte 32, from c.
    __m128i o1 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m10), _mm_shuffle_epi8(b, m11)),
                              _mm_shuffle_epi8(c, m12));
    __m128i o2 = _mm_or_si128(_mm_shuffle_epi8(b, m21), _mm_shuffle_epi8(c, m22));
    auto* d = reinterpret_cast<__m128i*>(out + 3 * i);
    _mm_storeu_si128(d, o0);
    _mm_storeu_si128(d + 1, o1);
    _mm_storeu_si128(d + 2, o2);
  }
  rgb_to_bgr_plain(in + 3 * i, out + 3 * i, n - i);
}

bool have_wide() {
  // Asked once, like have_vector, and needed before any call of rgb_to_bgr_wide.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

namespace {

// The 48-byte masks in both halves of a 256-bit vector.
__attribute__((target("avx2"))) inline __m256i wide_mask_of(int v, int u) {
  // The AVX2 byte shuffle works within each 128-bit half, so both halves need the same mask.
  return _mm256_broadcastsi128_si256(mask_of(v, u));
}

}  // namespace

// Two 48-byte steps side by side: the low half of each vector holds the first 48 bytes,
// the high half the next 48.
__attribute__((target("avx2"))) void rgb_to_bgr_wide(const uint8_t* in, uint8_t* out, size_t n) {
  const __m256i m00 = wide_mask_of(0, 0), m01 = wide_mask_of(0, 1);
  const __m256i m10 = wide_mask_of(1, 0), m11 = wide_mask_of(1, 1), m12 = wide_mask_of(1, 2);
  const __m256i m21 = wide_mask_of(2, 1), m22 = wide_mask_of(2, 2);
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const auto* s = reinterpret_cast<const __m128i*>(in + 3 * i);
    // All six loads come before any store, so that `out` may be `in`.
    __m256i a = _mm256_loadu2_m128i(s + 3, s), b = _mm256_loadu2_m128i(s + 4, s + 1);
    __m256i c = _mm256_loadu2_m128i(s + 5, s + 2);
    __m256i o0 = _mm256_or_si256(_mm256_shuffle_epi8(a, m00), _mm256_shuffle_epi8(b, m01));
    __m256i o1 = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(a, m10), _mm256_shuffle_epi8(b, m11)),
                                 _mm256_shuffle_epi8(c, m12));
    __m256i o2 = _mm256_or_si256(_mm256_shuffle_epi8(b, m21), _mm256_shuffle_epi8(c, m22));
    auto* d = reinterpret_cast<__m128i*>(out + 3 * i);
    // The halves go back to the places they were loaded from, 48 bytes apart.
    _mm256_storeu2_m128i(d + 3, d, o0);
    _mm256_storeu2_m128i(d + 4, d + 1, o1);
    _mm256_storeu2_m128i(d + 5, d + 2, o2);
  }
  // Fewer than 32 pixels remain. With n = 50, this call does one block of 16 and passes the last 2
  // to the plain loop.
  rgb_to_bgr_vector(in + 3 * i, out + 3 * i, n - i);
}

#else

// Both answers are false here, so the functions below take the plain loops; the vector names still
// exist for direct callers and give the same result.
bool have_vector() { return false; }
bool have_wide() { return false; }
void rgb_to_bgr_vector(const uint8_t* in, uint8_t* out, size_t n) { rgb_to_bgr_plain(in, out, n); }
void rgb_to_bgr_wide(const uint8_t* in, uint8_t* out, size_t n) { rgb_to_bgr_plain(in, out, n); }
void bgr_to_pixels_vector(const uint8_t* p, uint32_t* out, size_t n) { bgr_to_pixels_plain(p, out, n); }
void rgb_to_pixels_vector(const uint8_t* p, uint32_t* out, size_t n) { rgb_to_pixels_plain(p, out, n); }
void pixels_to_bgr_vector(const uint32_t* in, uint8_t* out, size_t n) { pixels_to_bgr_plain(in, out, n); }

#endif

}  // namespace pixel_rows

// Tries the widest version first. rgb and bgr may be the same array, but must not overlap with a
// shift, since a store could then change source bytes not yet read.
void rgb_to_bgr(const uint8_t* rgb, uint8_t* bgr, size_t n) {
  if (pixel_rows::have_wide()) pixel_rows::rgb_to_bgr_wide(rgb, bgr, n);
  else if (pixel_rows::have_vector()) pixel_rows::rgb_to_bgr_vector(rgb, bgr, n);
  else pixel_rows::rgb_to_bgr_plain(rgb, bgr, n);
}

// Reads 3 * n bytes and writes n words; n = 0 touches nothing. There is no AVX2 version of this
// conversion.
void bgr_to_pixels(const uint8_t* bgr, uint32_t* out, size_t n) {
  if (pixel_rows::have_vector()) pixel_rows::bgr_to_pixels_vector(bgr, out, n);
  else pixel_rows::bgr_to_pixels_plain(bgr, out, n);
}

void rgb_to_pixels(const uint8_t* rgb, uint32_t* out, size_t n) {
  if (pixel_rows::have_vector()) pixel_rows::rgb_to_pixels_vector(rgb, out, n);
  else pixel_rows::rgb_to_pixels_plain(rgb, out, n);
}

// Writes exactly 3 * n bytes, so any row padding is left to the caller.
void pixels_to_bgr(const uint32_t* in, uint8_t* bgr, size_t n) {
  if (pixel_rows::have_vector()) pixel_rows::pixels_to_bgr_vector(in, bgr, n);
  else pixel_rows::pixels_to_bgr_plain(in, bgr, n);
}

}  // namespace picture
