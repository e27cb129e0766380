// The picture-to-bitmap conversion, with and without the AVX2 rows, against the plain
// conversion one pixel at a time through the colour tables: every (Y, U, V) triple at
// scattered places, the header, the heights and the refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/bitmap.h"
#include "codec/colour.h"
#include "codec/simd.h"

namespace {

struct Outcome {
  bool ok;
  std::vector<uint8_t> bmp;
};

Outcome convert(bool plain, const std::vector<uint8_t>& picture, size_t picture_bytes, size_t bmp_bytes, int width,
                int height) {
  Outcome o{false, std::vector<uint8_t>(bmp_bytes + 64, 0xA5)};  // the tail shows writes beyond the block
  o.ok = plain ? vrl::yyuv_to_bmp_plain(picture.data(), picture_bytes, o.bmp.data(), bmp_bytes, width, height)
               : vrl::yyuv_to_bmp(picture.data(), picture_bytes, o.bmp.data(), bmp_bytes, width, height);
  return o;
}

// Each path of the conversion gives what the plain conversion gives; returns its result.
bool expect_all_paths_match(const std::vector<uint8_t>& picture, size_t picture_bytes, size_t bmp_bytes, int width,
                            int height, const std::string& what) {
  Outcome plain = convert(true, picture, picture_bytes, bmp_bytes, width, height);
  for (bool disable_avx2 : {false, true}) {
    vrl::set_avx2_disabled(disable_avx2);
    Outcome fast = convert(false, picture, picture_bytes, bmp_bytes, width, height);
    vrl::set_avx2_disabled(false);
    EXPECT_EQ(fast.ok, plain.ok) << what << (disable_avx2 ? " (no AVX2)" : "");
    EXPECT_TRUE(fast.bmp == plain.bmp) << what << (disable_avx2 ? " (no AVX2)" : "");
  }
  return plain.ok;
}

class PictureToBitmapFast : public ::testing::Test {
 protected:
  void SetUp() override { vrl::yuvinit(); }
};

TEST_F(PictureToBitmapFast, EveryLumaAndChromaTripleAtScatteredPlaces) {
  // 256 pictures of 256 rows (16,384 chroma pairs of four pixels each) hold every
  // (Y, U, V) triple once. Pair s of picture p: group g = s / 256 gives its pixels the
  // lumas 4g..4g+3 (in an order that turns with p) and U = p + g; V runs through all
  // values within each group, scattered by an odd multiplier.
  const int height = 256;
  std::vector<uint8_t> picture(size_t(height / 16) * vrl::kMacroblockRowBytes);
  for (int p = 0; p < 256; ++p) {
    for (int mb = 0; mb < 256; ++mb) {
      uint8_t* m = picture.data() + size_t(mb) * vrl::kMacroblockBytes;
      for (int k = 0; k < 64; ++k) {
        int s = 64 * mb + k, g = s >> 8;
        m[256 + k] = uint8_t(p + g);
        m[320 + k] = uint8_t((s & 255) * 167 + 13 * g + p);
        for (int j = 0; j < 4; ++j) {
          int py = 2 * (k / 8) + j / 2, px = 2 * (k % 8) + j % 2;
          int luma = (py / 8) * 128 + (px / 8) * 64 + (py % 8) * 8 + px % 8;
          m[luma] = uint8_t(4 * g + (j ^ (p & 3)));
        }
      }
    }
    if (!expect_all_paths_match(picture, picture.size(), vrl::bmp_file_bytes(height), 256, height,
                                "picture " + std::to_string(p)))
      FAIL() << "the plain conversion refused picture " << p;
    if (HasFailure()) return;
  }
}

TEST_F(PictureToBitmapFast, HeightsBlockSizesAndRefusals) {
  struct Case {
    const char* name;
    int width, height;
    long picture_delta, bmp_delta;  // block sizes against the exact ones
    bool ok;
  };
  const Case cases[] = {
      {"16 rows", 256, 16, 0, 0, true},
      {"240 rows", 256, 240, 0, 0, true},
      {"2,048 rows", 256, 2048, 0, 0, true},
      {"larger blocks", 256, 32, 100, 100, true},
      {"width 255", 255, 240, 0, 0, false},
      {"height 0", 256, 0, 0, 0, false},
      {"height -16", 256, -16, 0, 0, false},
      {"height 24", 256, 24, 0, 0, false},
      {"picture one byte short", 256, 240, -1, 0, false},
      {"bitmap one byte short", 256, 240, 0, -1, false},
  };
  for (const Case& c : cases) {
    int rows = c.height > 0 ? c.height : 16;
    size_t picture_bytes = size_t(long(size_t(rows + 15) / 16 * vrl::kMacroblockRowBytes) + c.picture_delta);
    size_t bmp_bytes = size_t(long(vrl::bmp_file_bytes(rows)) + c.bmp_delta);
    std::vector<uint8_t> picture(picture_bytes);
    uint32_t s = uint32_t(c.height) * 2654435761u;
    for (uint8_t& b : picture) b = uint8_t((s = s * 1103515245u + 12345u) >> 16);
    EXPECT_EQ(expect_all_paths_match(picture, picture_bytes, bmp_bytes, c.width, c.height, c.name), c.ok) << c.name;
  }
}

}  // namespace
