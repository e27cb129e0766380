// The VRL encoder with any quantisation table and attribute bytes. Input: one byte of
// macroblock rows (0..15), one of switches (bit 0: AVX2 kernels off; bit 1: a code
// block cut to the size byte 2 x 256; bit 2: the AVX2 with BMI2 build off), the
// 128-byte table, the 240 attribute bytes, and picture bytes repeated over the rows.
// The fast encoder must give the reference encoder's result and code bytes; code it
// returns must decode, by the fast and the reference decoder alike, with the same
// result, picture bytes and kept state.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/bitmap.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/simd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHead = 3 + 128 + 240;
  if (size < kHead) return 0;
  const int segments = data[0] % 16;
  const bool no_avx2 = data[1] & 1;
  const bool no_bmi2 = data[1] & 4;
  const size_t code_size = (data[1] & 2) ? size_t(data[2]) * 256 : 131072;
  const uint8_t* table = data + 3;
  const uint8_t* attributes = table + 128;
  const uint8_t* pixels = attributes + 240;
  const size_t n_pixels = size - kHead;

  std::vector<uint8_t> picture(size_t(segments) * vrl::kMacroblockRowBytes);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = n_pixels ? pixels[i % n_pixels] : uint8_t(i * 7);

  vrl::set_avx2_disabled(no_avx2);
  vrl::set_bmi2_disabled(no_bmi2);
  std::vector<uint8_t> fast(code_size, 0xC3), plain(code_size, 0xC3);
  int32_t nf = vrl::encode_vrl(table, attributes, picture.data(), segments, fast.data(), fast.size());
  int32_t np = vrl::encode_vrl_plain(table, attributes, picture.data(), segments, plain.data(), plain.size());
  if (nf != np || nf < 0 || size_t(nf) > code_size) std::abort();
  // The code bytes; what a refused call leaves in the block is not part of the result.
  if (!std::equal(fast.begin(), fast.begin() + nf, plain.begin())) std::abort();

  if (nf > 0) {
    std::vector<uint8_t> code(fast.begin(), fast.begin() + nf);
    std::vector<uint8_t> a(picture.size(), 0x33), b(picture.size(), 0x33);
    vrl::DecoderState sa, sb;
    bool ra = vrl::decode_vrl(sa, code.data(), code.size(), a.data(), segments);
    bool rb = vrl::decode_vrl_plain(sb, code.data(), code.size(), b.data(), segments);
    if (!ra || !rb || a != b || sa.QCx != sb.QCx || std::memcmp(sa.qtable, sb.qtable, sizeof sa.qtable) != 0)
      std::abort();
  }
  vrl::set_avx2_disabled(false);
  vrl::set_bmi2_disabled(false);
  return 0;
}
