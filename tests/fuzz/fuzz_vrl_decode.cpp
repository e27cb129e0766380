// The VRL decoder on any bytes at any height: the first two bytes are the height
// (little-endian, signed), the rest is the code, in a block of exactly its size.
// The export must stay inside its blocks and end; the fast decoder must give the
// reference decoder's result and picture bytes, with the AVX2 kernels and without.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/decoder.h"
#include "codec/simd.h"
#include "codec/vrldll.h"
#include "platform/win/globalmem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int height = int16_t(data[0] | data[1] << 8) % 512;
  const uint8_t* code = data + 2;
  size_t code_size = size - 2;
  int rows = height / 16 > 0 ? height / 16 : 0;
  size_t picture_bytes = size_t(rows) * 6144;

  win::HGLOBAL hcode = win::GlobalAlloc(win::GMEM_MOVEABLE, uint32_t(code_size));
  win::HGLOBAL hpic = win::GlobalAlloc(win::GHND, uint32_t(picture_bytes));
  if (code_size) std::memcpy(win::GlobalLock(hcode), code, code_size);
  win::GlobalUnlock(hcode);
  int16_t r = UNCOMPRESSVRL(hcode, hpic, int16_t(height));
  if (r != 0 && r != 1) std::abort();
  if (win::GlobalLockCount(hcode) || win::GlobalLockCount(hpic)) std::abort();
  win::GlobalFree(hcode);
  win::GlobalFree(hpic);

  // The fast decoder, with the AVX2 kernels and without, against the reference, from
  // the same state, on exact-size copies.
  std::vector<uint8_t> exact(code, code + code_size);
  std::vector<uint8_t> plain_pic(picture_bytes, 0x5A);
  vrl::DecoderState plain_state;
  plain_state.QCx = int16_t(data[0] & 15);
  bool plain = vrl::decode_vrl_plain(plain_state, exact.data(), exact.size(), plain_pic.data(), rows);
  for (bool no_avx2 : {false, true}) {
    std::vector<uint8_t> fast_pic(picture_bytes, 0x5A);
    vrl::DecoderState fast_state;
    fast_state.QCx = int16_t(data[0] & 15);
    vrl::set_avx2_disabled(no_avx2);
    bool fast = vrl::decode_vrl(fast_state, exact.data(), exact.size(), fast_pic.data(), rows);
    vrl::set_avx2_disabled(false);
    if (fast != plain || fast_pic != plain_pic || fast_state.QCx != plain_state.QCx ||
        std::memcmp(fast_state.qtable, plain_state.qtable, sizeof fast_state.qtable) != 0)
      std::abort();
  }
  return 0;
}
