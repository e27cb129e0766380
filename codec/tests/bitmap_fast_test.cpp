// The bitmap conversion, with and without the AVX2 rows, against the plain conversion
// one pixel at a time through the colour tables: the same bytes, the same results and
// the same refusals, over many bitmaps, heights and block sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/bitmap.h"
#include "codec/colour.h"
#include "codec/simd.h"

namespace {

enum class Fill { Random, Extremes, Gradient, Bands };

void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A 24-bit bitmap image of that width and height whose pixels (as many rows as the
// block holds) follow the fill.
std::vector<uint8_t> make_bitmap(Fill fill, int32_t height, size_t pixel_rows, uint32_t seed, int32_t width = 256,
                                 uint16_t bits = 24) {
  std::vector<uint8_t> b(vrl::bmp_file_bytes(int(pixel_rows)));
  b[0] = 'B';
  b[1] = 'M';
  put_u32(b, 10, 54);
  put_u32(b, 14, 40);
  put_u32(b, 18, uint32_t(width));
  put_u32(b, 22, uint32_t(height));
  b[26] = 1;
  b[28] = uint8_t(bits);
  b[29] = uint8_t(bits >> 8);
  uint32_t s = seed;
  for (size_t i = 54; i < b.size(); ++i) {
    s = s * 1103515245u + 12345u;
    size_t px = (i - 54) / 3 % 256, row = (i - 54) / 768, c = (i - 54) % 3;
    switch (fill) {
      case Fill::Random: b[i] = uint8_t(s >> 16); break;
      case Fill::Extremes: b[i] = (s >> 16) & 1 ? 255 : 0; break;
      case Fill::Gradient: b[i] = uint8_t(c == 0 ? px : c == 1 ? row + seed : 255 - px); break;
      case Fill::Bands: b[i] = uint8_t((px / 2 + row / 2 + c) % 3 == 0 ? 255 : (px + row) % 4 == 0 ? 0 : 128); break;
    }
  }
  return b;
}

struct Outcome {
  bool ok;
  std::vector<uint8_t> picture;
};

Outcome convert(bool plain, const std::vector<uint8_t>& bmp, size_t bmp_size, size_t picture_bytes) {
  Outcome o{false, std::vector<uint8_t>(picture_bytes + 64, 0xA5)};  // the tail shows writes beyond the block
  o.ok = plain ? vrl::bmp_to_yyuv_plain(bmp.data(), bmp_size, o.picture.data(), picture_bytes)
               : vrl::bmp_to_yyuv(bmp.data(), bmp_size, o.picture.data(), picture_bytes);
  return o;
}

// The conversion, by each path it can take, gives what the plain conversion gives.
void expect_all_paths_match(const std::vector<uint8_t>& bmp, size_t bmp_size, size_t picture_bytes,
                            const std::string& what) {
  Outcome plain = convert(true, bmp, bmp_size, picture_bytes);
  for (bool disable_avx2 : {false, true}) {
    vrl::set_avx2_disabled(disable_avx2);
    Outcome fast = convert(false, bmp, bmp_size, picture_bytes);
    vrl::set_avx2_disabled(false);
    EXPECT_EQ(fast.ok, plain.ok) << what << (disable_avx2 ? " (no AVX2)" : "");
    EXPECT_TRUE(fast.picture == plain.picture) << what << (disable_avx2 ? " (no AVX2)" : "");
  }
}

class BitmapFast : public ::testing::Test {
 protected:
  void SetUp() override { vrl::rgbinit(); }
};

TEST_F(BitmapFast, MatchesThePlainConversionOnEveryFillAndHeight) {
  const Fill fills[] = {Fill::Random, Fill::Extremes, Fill::Gradient, Fill::Bands};
  const int32_t heights[] = {16, 32, 240, 250, 256, 31};
  for (Fill fill : fills)
    for (int32_t height : heights)
      for (uint32_t seed = 1; seed <= 3; ++seed) {
        auto bmp = make_bitmap(fill, height, size_t(height), seed);
        size_t picture = size_t(height / 16) * vrl::kMacroblockRowBytes;
        std::string what = "fill " + std::to_string(int(fill)) + " height " + std::to_string(height) + " seed " +
                           std::to_string(seed);
        Outcome plain = convert(true, bmp, bmp.size(), picture);
        ASSERT_TRUE(plain.ok) << what;
        expect_all_paths_match(bmp, bmp.size(), picture, what);
      }
}

TEST_F(BitmapFast, EveryBlueAndGreenPairAtScatteredPlaces) {
  // For each red of 0, 17, ..., 255 a picture of 256 rows holding each blue and green
  // pair once, scattered by an odd multiplier so that no component follows the column.
  const int32_t height = 256;
  auto bmp = make_bitmap(Fill::Random, height, height, 1);
  for (int red = 0; red <= 255; red += 17) {
    for (uint32_t i = 0; i < 256u * 256u; ++i) {
      uint32_t pair = (i * 40503u + uint32_t(red) * 12345u) & 0xFFFFu;
      uint8_t* p = bmp.data() + 54 + 3 * size_t(i);
      p[0] = uint8_t(pair);
      p[1] = uint8_t(pair >> 8);
      p[2] = uint8_t(red);
    }
    expect_all_paths_match(bmp, bmp.size(), 16 * vrl::kMacroblockRowBytes, "red " + std::to_string(red));
  }
}

TEST_F(BitmapFast, RefusesWhatThePlainConversionRefuses) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bmp;
    size_t bmp_size;
    size_t picture_bytes;
  };
  auto full = make_bitmap(Fill::Random, 240, 240, 9);
  const size_t picture = 15 * vrl::kMacroblockRowBytes;
  const Case cases[] = {
      {"fewer than 16 rows", make_bitmap(Fill::Random, 15, 15, 2), vrl::bmp_file_bytes(15), picture},
      {"top-down", make_bitmap(Fill::Random, -240, 240, 3), vrl::bmp_file_bytes(240), picture},
      {"width 255", make_bitmap(Fill::Random, 240, 240, 4, 255), vrl::bmp_file_bytes(240), picture},
      {"32 bits", make_bitmap(Fill::Random, 240, 240, 5, 256, 32), vrl::bmp_file_bytes(240), picture},
      {"header cut", full, 53, picture},
      {"rows cut by one byte", full, full.size() - 1, picture},
      {"picture block one byte short", full, full.size(), picture - 1},
      {"picture block exact", full, full.size(), picture},
  };
  for (const Case& c : cases) {
    Outcome plain = convert(true, c.bmp, c.bmp_size, c.picture_bytes);
    EXPECT_EQ(plain.ok, std::string(c.name) == "picture block exact") << c.name;
    expect_all_paths_match(c.bmp, c.bmp_size, c.picture_bytes, c.name);
  }
}

}  // namespace
