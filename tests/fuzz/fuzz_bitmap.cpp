// The bitmap conversions on any bytes. The input, in a block of exactly its size, is a
// bitmap file image for BMP2YYUV: the fast conversion (with and without the AVX2 rows)
// must give the plain conversion's result and picture bytes, and the export must stay
// inside its blocks. The same bytes after the 54-byte header are then a YYUV picture
// for the way back, at the width and height the header gives: again fast against plain.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/bitmap.h"
#include "codec/simd.h"
#include "codec/vrldll.h"
#include "platform/win/globalmem.h"

namespace {

int32_t get_i32le(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void bitmap_to_picture(const std::vector<uint8_t>& bmp, size_t picture_bytes) {
  std::vector<uint8_t> plain(picture_bytes, 0x5A);
  bool plain_ok = vrl::bmp_to_yyuv_plain(bmp.data(), bmp.size(), plain.data(), plain.size());
  for (bool no_avx2 : {false, true}) {
    vrl::set_avx2_disabled(no_avx2);
    std::vector<uint8_t> fast(picture_bytes, 0x5A);
    bool fast_ok = vrl::bmp_to_yyuv(bmp.data(), bmp.size(), fast.data(), fast.size());
    vrl::set_avx2_disabled(false);
    if (fast_ok != plain_ok || fast != plain) std::abort();
  }

  win::HGLOBAL hbmp = win::GlobalAlloc(win::GMEM_MOVEABLE, uint32_t(bmp.size()));
  win::HGLOBAL hpic = win::GlobalAlloc(win::GHND, uint32_t(picture_bytes));
  if (!bmp.empty()) std::memcpy(win::GlobalLock(hbmp), bmp.data(), bmp.size());
  win::GlobalUnlock(hbmp);
  int16_t r = BMP2YYUV(hbmp, hpic);
  if (r != (plain_ok ? 1 : 0) || win::GlobalLockCount(hbmp) || win::GlobalLockCount(hpic)) std::abort();
  win::GlobalFree(hbmp);
  win::GlobalFree(hpic);
}

void picture_to_bitmap(const uint8_t* picture, size_t picture_bytes, int width, int height) {
  std::vector<uint8_t> in(picture, picture + picture_bytes);
  // A bitmap block for the rows asked (bounded), one byte short of it now and then.
  size_t rows = height > 0 && height <= 4096 ? size_t(height) : 16;
  size_t bmp_bytes = vrl::bmp_file_bytes(int(rows)) - (picture_bytes & 1);
  std::vector<uint8_t> plain(bmp_bytes, 0xA5);
  bool plain_ok = vrl::yyuv_to_bmp_plain(in.data(), in.size(), plain.data(), plain.size(), width, height);
  for (bool no_avx2 : {false, true}) {
    vrl::set_avx2_disabled(no_avx2);
    std::vector<uint8_t> fast(bmp_bytes, 0xA5);
    bool fast_ok = vrl::yyuv_to_bmp(in.data(), in.size(), fast.data(), fast.size(), width, height);
    vrl::set_avx2_disabled(false);
    if (fast_ok != plain_ok || fast != plain) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (INITIAL_VRL(), true);
  (void)ready;
  std::vector<uint8_t> bmp(data, data + size);
  // A picture block for the rows the header claims, bounded: the conversion refuses
  // one too small, and a large claim needs as large a bitmap anyway.
  int32_t height = size >= 26 ? get_i32le(data + 22) : 0;
  size_t mb_rows = height >= 16 ? size_t(height / 16) : 1;
  if (mb_rows > 64) mb_rows = 64;
  bitmap_to_picture(bmp, mb_rows * vrl::kMacroblockRowBytes - (size & 1));

  if (size >= 54) {
    int32_t width = get_i32le(data + 18);
    // Heights as the header gives them and as the picture's rows give them.
    picture_to_bitmap(data + 54, size - 54, width, height);
    picture_to_bitmap(data + 54, size - 54, 256, int((size - 54) / vrl::kMacroblockRowBytes) * 16);
  }
  return 0;
}
