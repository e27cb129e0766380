#include "codec/bitmap.h"

#include <cstring>

#include "codec/clones.h"
#include "codec/colour.h"
#include "codec/simd.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define KX_BITMAP_AVX2 __attribute__((target("avx2")))
#endif

namespace vrl {
namespace {

uint32_t get_u32le(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put_u16le(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put_u32le(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Place of pixel (py, px) of a macroblock (0..15 each) in its 256 luminance bytes.
constexpr uint32_t luma_offset(int py, int px) {
  return uint32_t((py / 8) * 128 + (px / 8) * 64 + (py % 8) * 8 + px % 8);
}

}  // namespace

namespace {

// The bitmap's macroblock rows, or 0 when BMP2YYUV refuses it or a block is too small.
int32_t accepted_rows(const uint8_t* bmp, size_t bmp_size, size_t yyuv_size) {
  if (bmp_size < kBmpHeaderBytes) return 0;
  int32_t width = static_cast<int32_t>(get_u32le(bmp + 18));
  int32_t height = static_cast<int32_t>(get_u32le(bmp + 22));
  uint16_t bits = static_cast<uint16_t>(bmp[28] | bmp[29] << 8);
  if (bits != 24 || width != kPictureWidth) return 0;
  int32_t mb_rows = height / 16;
  if (mb_rows <= 0) return 0;  // top-down or fewer than 16 rows: nothing to convert
  if (bmp_size < bmp_file_bytes(16 * mb_rows) || yyuv_size < size_t(mb_rows) * kMacroblockRowBytes) return 0;
  return mb_rows;
}

// One bitmap row of 256 pixels (B, G, R) to Y, U and V, by the arithmetic that the
// built colour tables hold. For components 0..255 every sum lies in 0..65,535 (Y at
// most 65,280; U and V from 128 to 65,408 with the centre added), so 16-bit wrapping
// arithmetic gives it exactly, and the shifted results need no clamping.
KX_VECTOR_CLONES void convert_row(const uint8_t* bgr, uint8_t* y, uint16_t* u, uint16_t* v) {
  for (int x = 0; x < 256; ++x) {
    uint16_t b = bgr[3 * x], g = bgr[3 * x + 1], r = bgr[3 * x + 2];
    y[x] = uint8_t(uint16_t(77 * r + 150 * g + 29 * b) >> 8);
    u[x] = uint16_t(uint16_t(32768 + 128 * b - 43 * r - 85 * g) >> 8);
    v[x] = uint16_t(uint16_t(32768 + 128 * r - 107 * g - 21 * b) >> 8);
  }
}

// Eight chroma samples from 16 values of two rows: each the rounded mean of a 2 x 2 group.
inline void average_pairs(const uint16_t* top, const uint16_t* bottom, uint8_t* out) {
  for (int c = 0; c < 8; ++c)
    out[c] = uint8_t((top[2 * c] + top[2 * c + 1] + bottom[2 * c] + bottom[2 * c + 1] + 2) >> 2);
}

#if defined(__x86_64__)

// pshufb masks that gather one component (0 B, 1 G, 2 R) of 16 pixels from each of the
// three 16-byte parts of their 48 bytes, the same in both 128-bit lanes; -128 leaves a
// byte zero.
struct GatherMasks {
  alignas(32) int8_t m[3][3][32];
  constexpr GatherMasks() : m{} {
    for (int c = 0; c < 3; ++c)
      for (int part = 0; part < 3; ++part)
        for (int j = 0; j < 32; ++j) {
          int k = 3 * (j % 16) + c;
          m[c][part][j] = int8_t(k / 16 == part ? k % 16 : -128);
        }
  }
};
constexpr GatherMasks kGather;

// The weights as opaque registers: with visible constants the compilers replace each
// multiplication by a longer chain of shifts and additions.
struct Weights {
  __m256i yr, yg, yb, ur, ug, vg, vb, centre;
};
KX_BITMAP_AVX2 inline __m256i opaque_words(int16_t k) {
  __m256i v = _mm256_set1_epi16(k);
  __asm__("" : "+x"(v));
  return v;
}
KX_BITMAP_AVX2 inline Weights make_weights() {
  return Weights{opaque_words(77), opaque_words(150), opaque_words(29), opaque_words(43),
                 opaque_words(85), opaque_words(107), opaque_words(21), _mm256_set1_epi16(int16_t(-32768))};
}

struct Components {
  __m256i y, u, v;  // 16 lanes of 16 bits each
};

// Y, U and V of 16 pixels from their components widened to 16 bits.
KX_BITMAP_AVX2 inline Components convert16(const __m256i comp[3], const Weights& w) {
  const __m256i b = comp[0], g = comp[1], r = comp[2];
  const __m256i luma = _mm256_add_epi16(_mm256_mullo_epi16(r, w.yr), _mm256_mullo_epi16(g, w.yg));
  const __m256i u_minus = _mm256_add_epi16(_mm256_mullo_epi16(r, w.ur), _mm256_mullo_epi16(g, w.ug));
  const __m256i v_minus = _mm256_add_epi16(_mm256_mullo_epi16(g, w.vg), _mm256_mullo_epi16(b, w.vb));
  Components out;
  out.y = _mm256_srli_epi16(_mm256_add_epi16(luma, _mm256_mullo_epi16(b, w.yb)), 8);
  out.u = _mm256_srli_epi16(_mm256_sub_epi16(_mm256_add_epi16(w.centre, _mm256_slli_epi16(b, 7)), u_minus), 8);
  out.v = _mm256_srli_epi16(_mm256_sub_epi16(_mm256_add_epi16(w.centre, _mm256_slli_epi16(r, 7)), v_minus), 8);
  return out;
}

KX_BITMAP_AVX2 inline __m256i load_two(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// The 16 pixels of each of two macroblock columns at bgr (96 bytes) by the same 16-bit
// wrapping arithmetic as convert_row.
KX_BITMAP_AVX2 inline void convert32(const uint8_t* bgr, const Weights& w, Components out[2]) {
  __m256i parts[3];
  for (int part = 0; part < 3; ++part) parts[part] = load_two(bgr + 16 * part, bgr + 48 + 16 * part);
  __m256i comp[2][3];
  for (int c = 0; c < 3; ++c) {
    const __m256i* m = reinterpret_cast<const __m256i*>(kGather.m[c]);
    __m256i bytes = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(parts[0], _mm256_load_si256(m)),
                                                    _mm256_shuffle_epi8(parts[1], _mm256_load_si256(m + 1))),
                                    _mm256_shuffle_epi8(parts[2], _mm256_load_si256(m + 2)));
    comp[0][c] = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes));
    comp[1][c] = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1));
  }
  for (int half = 0; half < 2; ++half) out[half] = convert16(comp[half], w);
}

// The 16 luminance bytes of one macroblock row: left eight and right eight blocks.
KX_BITMAP_AVX2 inline void store_luma(__m256i y, uint8_t* mb, int py) {
  __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(y), _mm256_extracti128_si256(y, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(mb + luma_offset(py, 0)), bytes);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(mb + luma_offset(py, 8)), _mm_unpackhi_epi64(bytes, bytes));
}

// Bitmap rows two at a time, two macroblock columns' 16 pixels of both rows together:
// luminance of each row and the rounded 2 x 2 means of U and V.
KX_BITMAP_AVX2 void convert_rows_avx2(const uint8_t* bmp, int mb_rows, uint8_t* yyuv) {
  int rows = 16 * mb_rows;
  const __m256i two = _mm256_set1_epi16(2);
  const Weights w = make_weights();
  // After the pair sums: bytes U0-3 V0-3 U4-7 V4-7, put back to U0-7 V0-7.
  const __m128i chroma_order = _mm_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15);
  for (int mrow = 0; mrow < mb_rows; ++mrow) {
    uint8_t* mbrow = yyuv + size_t(mrow) * kMacroblockRowBytes;
    for (int py = 0; py < 16; py += 2) {
      int line = 16 * mrow + py;
      const uint8_t* top = bmp + kBmpHeaderBytes + size_t(kBmpRowBytes) * size_t(rows - 1 - line);
      const uint8_t* bottom = top - kBmpRowBytes;
      Components tops[2], bottoms[2];
      for (int mcol = 0; mcol < 16; mcol += 2) {
        convert32(top + 48 * mcol, w, tops);
        convert32(bottom + 48 * mcol, w, bottoms);
        for (int half = 0; half < 2; ++half) {
          uint8_t* mb = mbrow + size_t(mcol + half) * kMacroblockBytes;
          const Components& t = tops[half];
          const Components& d = bottoms[half];
          store_luma(t.y, mb, py);
          store_luma(d.y, mb, py + 1);
          // Sums of four samples of 0..255 each: no lane overflows, and the means pack exactly.
          __m256i sums = _mm256_hadd_epi16(_mm256_add_epi16(t.u, d.u), _mm256_add_epi16(t.v, d.v));
          sums = _mm256_srli_epi16(_mm256_add_epi16(sums, two), 2);
          __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
          bytes = _mm_shuffle_epi8(bytes, chroma_order);
          uint8_t* cb = mb + 256 + (py / 2) * 8;
          _mm_storel_epi64(reinterpret_cast<__m128i*>(cb), bytes);
          _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + 64), _mm_unpackhi_epi64(bytes, bytes));
        }
      }
    }
  }
}

#endif

}  // namespace

bool bmp_to_yyuv(const uint8_t* bmp, size_t bmp_size, uint8_t* yyuv, size_t yyuv_size) {
  if (!colour_tables_built()) return bmp_to_yyuv_plain(bmp, bmp_size, yyuv, yyuv_size);
  int32_t mb_rows = accepted_rows(bmp, bmp_size, yyuv_size);
  if (mb_rows == 0) return false;
#if defined(__x86_64__)
  if (have_avx2()) {
    convert_rows_avx2(bmp, mb_rows, yyuv);
    return true;
  }
#endif
  int rows = 16 * mb_rows;
  uint8_t y[256];
  uint16_t u[2][256], v[2][256];
  for (int mrow = 0; mrow < mb_rows; ++mrow) {
    uint8_t* mbrow = yyuv + size_t(mrow) * kMacroblockRowBytes;
    for (int py = 0; py < 16; ++py) {
      int line = 16 * mrow + py;
      convert_row(bmp + kBmpHeaderBytes + size_t(kBmpRowBytes) * size_t(rows - 1 - line), y, u[py & 1], v[py & 1]);
      for (int mcol = 0; mcol < 16; ++mcol) {
        uint8_t* mb = mbrow + size_t(mcol) * kMacroblockBytes;
        std::memcpy(mb + luma_offset(py, 0), y + 16 * mcol, 8);
        std::memcpy(mb + luma_offset(py, 8), y + 16 * mcol + 8, 8);
      }
      if (py & 1) {
        for (int mcol = 0; mcol < 16; ++mcol) {
          uint8_t* cb = mbrow + size_t(mcol) * kMacroblockBytes + 256 + (py / 2) * 8;
          average_pairs(u[0] + 16 * mcol, u[1] + 16 * mcol, cb);
          average_pairs(v[0] + 16 * mcol, v[1] + 16 * mcol, cb + 64);
        }
      }
    }
  }
  return true;
}

bool bmp_to_yyuv_plain(const uint8_t* bmp, size_t bmp_size, uint8_t* yyuv, size_t yyuv_size) {
  int32_t mb_rows = accepted_rows(bmp, bmp_size, yyuv_size);
  if (mb_rows == 0) return false;
  int rows = 16 * mb_rows;

  for (int mrow = 0; mrow < mb_rows; ++mrow) {
    for (int mcol = 0; mcol < 16; ++mcol) {
      uint8_t* mb = yyuv + size_t(mrow) * kMacroblockRowBytes + size_t(mcol) * kMacroblockBytes;
      int usum[64] = {}, vsum[64] = {};
      for (int py = 0; py < 16; ++py) {
        int y = 16 * mrow + py;  // picture row from the top
        const uint8_t* src = bmp + kBmpHeaderBytes + size_t(kBmpRowBytes) * size_t(rows - 1 - y) + 3 * 16 * mcol;
        for (int px = 0; px < 16; ++px) {
          Yuv c = rgb_to_yuv(src[3 * px + 2], src[3 * px + 1], src[3 * px]);
          mb[luma_offset(py, px)] = static_cast<uint8_t>(c.y);
          int k = (py / 2) * 8 + px / 2;
          usum[k] += c.u;
          vsum[k] += c.v;
        }
      }
      for (int k = 0; k < 64; ++k) {
        mb[256 + k] = static_cast<uint8_t>((usum[k] + 2) >> 2);
        mb[320 + k] = static_cast<uint8_t>((vsum[k] + 2) >> 2);
      }
    }
  }
  return true;
}

namespace {

bool bmp_size_accepted(size_t yyuv_size, size_t bmp_size, int width, int height) {
  if (width != kPictureWidth || height <= 0 || height % 16 != 0) return false;
  return yyuv_size >= size_t(height / 16) * kMacroblockRowBytes && bmp_size >= bmp_file_bytes(height);
}

void write_bmp_header(uint8_t* bmp, int width, int height) {
  uint32_t image_bytes = uint32_t(width) * uint32_t(height) * 3;
  bmp[0] = 'B';
  bmp[1] = 'M';
  put_u32le(bmp + 2, kBmpHeaderBytes + image_bytes);
  put_u16le(bmp + 6, 0);
  put_u16le(bmp + 8, 0);
  put_u32le(bmp + 10, kBmpHeaderBytes);
  put_u32le(bmp + 14, 40);
  put_u32le(bmp + 18, uint32_t(int32_t(width)));
  put_u32le(bmp + 22, uint32_t(int32_t(height)));
  put_u16le(bmp + 26, 1);
  put_u16le(bmp + 28, 24);
  put_u32le(bmp + 30, 0);
  put_u32le(bmp + 34, image_bytes);
  for (int off = 38; off < 54; off += 4) put_u32le(bmp + off, 0);
}

// The first byte of picture row y (from the top) in a bottom-up bitmap of `height` rows.
inline uint8_t* bmp_row(uint8_t* bmp, int height, int y) {
  return bmp + kBmpHeaderBytes + size_t(kBmpRowBytes) * size_t(height - 1 - y);
}

// The colour-difference terms of one chroma pair, as the built YUV-to-RGB tables hold
// them: each floor((k d + 128) / 256) for d = U - 128 or V - 128.
struct ChromaTerms {
  int r, g, b;  // added to Y for R and B, taken from Y for G
};
inline ChromaTerms chroma_terms(int u, int v) {
  int du = u - 128, dv = v - 128;
  return {(359 * dv + 128) >> 8, ((88 * du + 128) >> 8) + ((182 * dv + 128) >> 8), (454 * du + 128) >> 8};
}
inline uint8_t clamp_byte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// The conversion without vector kernels: each chroma pair's terms once for its four pixels.
KX_VECTOR_CLONES void yyuv_rows_scalar(const uint8_t* yyuv, int height, uint8_t* bmp) {
  for (int mrow = 0; mrow < height / 16; ++mrow) {
    for (int mcol = 0; mcol < 16; ++mcol) {
      const uint8_t* mb = yyuv + size_t(mrow) * kMacroblockRowBytes + size_t(mcol) * kMacroblockBytes;
      for (int py = 0; py < 16; py += 2) {
        ChromaTerms t[8];
        for (int c = 0; c < 8; ++c) t[c] = chroma_terms(mb[256 + (py / 2) * 8 + c], mb[320 + (py / 2) * 8 + c]);
        for (int dy = 0; dy < 2; ++dy) {
          uint8_t* dst = bmp_row(bmp, height, 16 * mrow + py + dy) + 3 * 16 * mcol;
          for (int px = 0; px < 16; ++px) {
            int y = mb[luma_offset(py + dy, px)];
            const ChromaTerms& c = t[px / 2];
            dst[3 * px] = clamp_byte(y + c.b);
            dst[3 * px + 1] = clamp_byte(y - c.g);
            dst[3 * px + 2] = clamp_byte(y + c.r);
          }
        }
      }
    }
  }
}

#if defined(__x86_64__)

// pshufb masks that lay 16 pixels' B, G and R bytes (one 16-byte register each) out as
// the three 16-byte parts of their 48 bytes B G R B G R ..., the same in both 128-bit
// lanes; -128 leaves a byte zero.
struct ScatterMasks {
  alignas(32) int8_t m[3][3][32];  // [part][component][byte]
  constexpr ScatterMasks() : m{} {
    for (int part = 0; part < 3; ++part)
      for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 32; ++j) {
          int k = 16 * part + j % 16;
          m[part][c][j] = int8_t(k % 3 == c ? k / 3 : -128);
        }
  }
};
constexpr ScatterMasks kScatter;

// Eight bytes at each of two places as 16 lanes of 16 bits: low 128 bits from `low`.
KX_BITMAP_AVX2 inline __m256i widen_two(const uint8_t* low, const uint8_t* high) {
  __m128i b = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(high)));
  return _mm256_cvtepu8_epi16(b);
}

// floor((k d + 128) / 256) in each lane, for |k d + 128| < 32,768.
KX_BITMAP_AVX2 inline __m256i scaled(__m256i d, __m256i k, __m256i half) {
  return _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, k), half), 8);
}

// B, G and R of 16 pixels in each 128-bit lane, interleaved and stored as 96 bytes:
// the low lane's 48, then the high lane's.
KX_BITMAP_AVX2 inline void store_bgr(__m256i b, __m256i g, __m256i r, uint8_t* dst) {
  __m256i part[3];
  for (int p = 0; p < 3; ++p) {
    const __m256i* m = reinterpret_cast<const __m256i*>(kScatter.m[p]);
    part[p] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, _mm256_load_si256(m)),
                                              _mm256_shuffle_epi8(g, _mm256_load_si256(m + 1))),
                              _mm256_shuffle_epi8(r, _mm256_load_si256(m + 2)));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_permute2x128_si256(part[0], part[1], 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), _mm256_permute2x128_si256(part[2], part[0], 0x30));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 64), _mm256_permute2x128_si256(part[1], part[2], 0x31));
}

// Two macroblocks side by side, two bitmap rows at a time: the chroma terms of both
// macroblocks' eight pairs in one register (low lane the left macroblock), each term
// spread over its two pixels, added to the luminance in 16 bits (Y 0..255 plus terms of
// at most 227 in size) and saturated to bytes. 359 and 454 are split as 256 + 103 and
// 256 + 198 so that every product fits 16 bits.
KX_BITMAP_AVX2 void yyuv_rows_avx2(const uint8_t* yyuv, int height, uint8_t* bmp) {
  const __m256i k103 = opaque_words(103), k198 = opaque_words(198), k88 = opaque_words(88),
                k182 = opaque_words(182);
  const __m256i half = _mm256_set1_epi16(128), centre = _mm256_set1_epi16(128);
  for (int mrow = 0; mrow < height / 16; ++mrow) {
    for (int mcol = 0; mcol < 16; mcol += 2) {
      const uint8_t* left = yyuv + size_t(mrow) * kMacroblockRowBytes + size_t(mcol) * kMacroblockBytes;
      const uint8_t* right = left + kMacroblockBytes;
      for (int py = 0; py < 16; py += 2) {
        int c = 256 + (py / 2) * 8;
        __m256i du = _mm256_sub_epi16(widen_two(left + c, right + c), centre);
        __m256i dv = _mm256_sub_epi16(widen_two(left + c + 64, right + c + 64), centre);
        __m256i tr = _mm256_add_epi16(dv, scaled(dv, k103, half));
        __m256i tb = _mm256_add_epi16(du, scaled(du, k198, half));
        __m256i tg = _mm256_add_epi16(scaled(du, k88, half), scaled(dv, k182, half));
        // Pixels 0-7 of each macroblock take pairs 0-3, pixels 8-15 pairs 4-7.
        __m256i r_lo = _mm256_unpacklo_epi16(tr, tr), r_hi = _mm256_unpackhi_epi16(tr, tr);
        __m256i g_lo = _mm256_unpacklo_epi16(tg, tg), g_hi = _mm256_unpackhi_epi16(tg, tg);
        __m256i b_lo = _mm256_unpacklo_epi16(tb, tb), b_hi = _mm256_unpackhi_epi16(tb, tb);
        for (int dy = 0; dy < 2; ++dy) {
          int row = py + dy;
          __m256i y_lo = widen_two(left + luma_offset(row, 0), right + luma_offset(row, 0));
          __m256i y_hi = widen_two(left + luma_offset(row, 8), right + luma_offset(row, 8));
          __m256i r = _mm256_packus_epi16(_mm256_add_epi16(y_lo, r_lo), _mm256_add_epi16(y_hi, r_hi));
          __m256i g = _mm256_packus_epi16(_mm256_sub_epi16(y_lo, g_lo), _mm256_sub_epi16(y_hi, g_hi));
          __m256i b = _mm256_packus_epi16(_mm256_add_epi16(y_lo, b_lo), _mm256_add_epi16(y_hi, b_hi));
          store_bgr(b, g, r, bmp_row(bmp, height, 16 * mrow + row) + 3 * 16 * mcol);
        }
      }
    }
  }
}

#endif

}  // namespace

bool yyuv_to_bmp(const uint8_t* yyuv, size_t yyuv_size, uint8_t* bmp, size_t bmp_size, int width, int height) {
  if (!yuv_tables_built()) return yyuv_to_bmp_plain(yyuv, yyuv_size, bmp, bmp_size, width, height);
  if (!bmp_size_accepted(yyuv_size, bmp_size, width, height)) return false;
  write_bmp_header(bmp, width, height);
#if defined(__x86_64__)
  if (have_avx2()) {
    yyuv_rows_avx2(yyuv, height, bmp);
    return true;
  }
#endif
  yyuv_rows_scalar(yyuv, height, bmp);
  return true;
}

bool yyuv_to_bmp_plain(const uint8_t* yyuv, size_t yyuv_size, uint8_t* bmp, size_t bmp_size, int width,
                       int height) {
  if (!bmp_size_accepted(yyuv_size, bmp_size, width, height)) return false;
  write_bmp_header(bmp, width, height);
  int mb_rows = height / 16;
  for (int mrow = 0; mrow < mb_rows; ++mrow) {
    for (int mcol = 0; mcol < 16; ++mcol) {
      const uint8_t* mb = yyuv + size_t(mrow) * kMacroblockRowBytes + size_t(mcol) * kMacroblockBytes;
      for (int py = 0; py < 16; ++py) {
        uint8_t* dst = bmp_row(bmp, height, 16 * mrow + py) + 3 * 16 * mcol;
        for (int px = 0; px < 16; ++px) {
          int k = (py / 2) * 8 + px / 2;
          Rgb c = yuv_to_rgb(mb[luma_offset(py, px)], mb[256 + k], mb[320 + k]);
          dst[3 * px] = static_cast<uint8_t>(c.b);
          dst[3 * px + 1] = static_cast<uint8_t>(c.g);
          dst[3 * px + 2] = static_cast<uint8_t>(c.r);
        }
      }
    }
  }
  return true;
}

}  // namespace vrl
