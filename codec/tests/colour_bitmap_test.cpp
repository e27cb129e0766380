/*
 * Checks the integer colour conversion and the two conversions between 24-bit bitmaps and
 * macroblock pictures by calling the exported functions on blocks built in memory. A test wraps
 * its input and output blocks in handles, makes the call, then compares the result, the output
 * bytes and, in several tests, the lock counts. Output blocks are often filled with an odd value
 * first, so a byte that should have been written, or left alone, shows up. INITIAL_VRL runs before
 * each test through the fixture.
 */
#include <gtest/gtest.h>

#include "codec/tests/codec_test_support.h"

namespace {

using codec_test::Handle;

struct Triple {
  int a, b, c;
  bool operator==(const Triple&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Triple& t) { return o << t.a << "," << t.b << "," << t.c; }

// Narrows to int16_t, so arguments must lie in -32768 to 32767. The status is checked with EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
Triple rgbyuv(int r, int g, int b) {
  int16_t y, u, v;
  EXPECT_EQ(RGBYUV(int16_t(r), int16_t(g), int16_t(b), &y, &u, &v), 0);
  return {y, u, v};
}
Triple yuvrgb(int y, int u, int v) {
  int16_t r, g, b;
  YUVRGB(int16_t(y), int16_t(u), int16_t(v), &r, &g, &b);
  return {r, g, b};
}

class Colour : public ::testing::Test {
 protected:
  void SetUp() override { INITIAL_VRL(); }
};

TEST_F(Colour, KnownPairs) {
  struct Case {
    Triple rgb, yuv, back;
  };
  // The way back is not exact. Pure red gives Y = 77 * 255 >> 8 = 76 and V = 255, and then R = 76
  // + 178 = 254, so each case holds its own expected return colour.
  const Case cases[] = {
      {{255, 255, 255}, {255, 128, 128}, {255, 255, 255}}, {{0, 0, 0}, {0, 128, 128}, {0, 0, 0}},
      {{128, 128, 128}, {128, 128, 128}, {128, 128, 128}}, {{255, 0, 0}, {76, 85, 255}, {254, 1, 0}},
      {{0, 255, 0}, {149, 43, 21}, {0, 254, 0}},           {{0, 0, 255}, {28, 255, 107}, {0, 0, 253}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rgbyuv(c.rgb.a, c.rgb.b, c.rgb.c), c.yuv);
    EXPECT_EQ(yuvrgb(c.yuv.a, c.yuv.b, c.yuv.c), c.back);
  }
  EXPECT_EQ(yuvrgb(255, 128, 255).a, 255);  // R clamped
  // Table end values show through where nothing clamps: V-to-R 178 and -179, U-to-B 225 and -227.
  EXPECT_EQ(yuvrgb(50, 128, 255).a, 50 + 178);
  // Luminance is picked so that the sum stays within 0 to 255 and the clamp cannot hide a wrong
  // table end: 200 - 179 = 21, 20 + 225 = 245, 240 - 227 = 13.
  EXPECT_EQ(yuvrgb(200, 128, 0).a, 200 - 179);
  EXPECT_EQ(yuvrgb(20, 255, 128).c, 20 + 225);
  EXPECT_EQ(yuvrgb(240, 0, 128).c, 240 - 227);
  // Green takes a share from both chroma values. Chroma is centred on 128, so the low end lies 128
  // steps away and the high end 127, which is why V gives 91 on one side and 90 on the other.
  EXPECT_EQ(yuvrgb(200, 255, 255).b, 200 - 44 - 90);
  EXPECT_EQ(yuvrgb(100, 0, 0).b, 100 + 44 + 91);
}

TEST_F(Colour, InputsOutsideTheByteRangeAreClamped) {
  EXPECT_EQ(rgbyuv(300, 1000, 256), rgbyuv(255, 255, 255));
  EXPECT_EQ(rgbyuv(-5, -32768, 32767), rgbyuv(0, 0, 255));
  EXPECT_EQ(yuvrgb(999, 400, -1), yuvrgb(255, 255, 0));
}

// Builds a bitmap with a 54-byte header and rows without padding, so width * 3 must be a multiple
// of 4 (768 for 256, 960 for 320). A negative height is stored as it is while the block is sized
// by its absolute value. The block has three bytes a pixel whatever `bits` says, so an 8-bit case
// differs in the depth field alone.
std::vector<uint8_t> make_bmp(int width, int height, int bits = 24, uint8_t fill = 128) {
  size_t rows = size_t(height < 0 ? -height : height);
  std::vector<uint8_t> b(54 + size_t(width) * 3 * rows, fill);
  auto put32 = [&](size_t at, uint32_t v) {
    // Lowest byte first: 240 is stored as F0 00 00 00 and 256 as 00 01 00 00.
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, uint32_t(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(height));
  b[26] = 1;
  b[27] = 0;
  b[28] = uint8_t(bits);
  b[29] = 0;
  for (size_t i = 30; i < 54; ++i) b[i] = 0;
  return b;
}

TEST_F(Colour, UniformBitmapGivesUniformPicture) {
  Handle bmp(make_bmp(256, 240)), pic(codec_test::kPicture240, 7);
  EXPECT_EQ(BMP2YYUV(bmp, pic), 1);
  auto p = pic.bytes();
  // 15 macroblock rows of 16 macroblocks, each with 384 bytes: 15 * 6144 = 92160.
  ASSERT_EQ(p.size(), 92160u);
  for (size_t i = 0; i < p.size(); ++i) ASSERT_EQ(p[i], 128) << i;
  EXPECT_EQ(bmp.locks(), 0u);
  EXPECT_EQ(pic.locks(), 0u);
}

TEST_F(Colour, PixelPlacesFollowTheMacroblockLayout) {
  // The top-left pixel is the first pixel of the last stored row.
  auto b = make_bmp(256, 240);
  size_t top_left = 54 + 768 * 239;
  b[top_left] = 255;  // blue
  b[top_left + 1] = 0;
  b[top_left + 2] = 0;
  // The first stored row becomes the last pixel row: its first pixel turns white.
  b[54] = b[55] = b[56] = 255;
  Handle bmp(b), pic(codec_test::kPicture240);
  ASSERT_EQ(BMP2YYUV(bmp, pic), 1);
  auto p = pic.bytes();
  Triple blue = rgbyuv(0, 0, 255), grey = rgbyuv(128, 128, 128);
  EXPECT_EQ(p[0], blue.a);
  // Chroma is the rounded mean of a 2 x 2 group, here one blue and three grey pixels: U = (255 +
  // 384 + 2) >> 2 = 160, V = (107 + 384 + 2) >> 2 = 123. The U block starts at 256, after four
  // luminance blocks of 64 bytes, and V at 320.
  EXPECT_EQ(p[256], (blue.b + 3 * grey.b + 2) >> 2);
  EXPECT_EQ(p[320], (blue.c + 3 * grey.c + 2) >> 2);
  // Last macroblock row, first macroblock, bottom-left luminance block, row 7, column 0.
  size_t last = 14 * 6144 + 128 + 56;
  EXPECT_EQ(p[last], 255);
  for (size_t i = 0; i < p.size(); ++i)
    if (i != 0 && i != 256 && i != 320 && i != last && i != 14 * 6144 + 256 + 56 && i != 14 * 6144 + 320 + 56) {
      ASSERT_EQ(p[i], 128) << i;
    }
}

TEST_F(Colour, TallBitmapUsesItsBottomRows) {
  auto b = make_bmp(256, 250);
  // Rows are stored bottom first, so the top ten lie at the end. Had they been used, black would
  // show as luminance 0.
  for (size_t i = 54 + 768 * 240; i < b.size(); ++i) b[i] = 0;  // the top ten rows are black
  Handle bmp(b), pic(codec_test::kPicture240);
  ASSERT_EQ(BMP2YYUV(bmp, pic), 1);
  for (uint8_t v : pic.bytes()) ASSERT_EQ(v, 128);
}

TEST_F(Colour, Bmp2YyuvRefusesWhatDoesNotFit) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bmp;
    size_t picture_bytes;
  };
  auto short_bmp = make_bmp(256, 240);
  auto header_only = make_bmp(256, 240);
  // The header still promises 240 rows, but no pixel bytes follow it.
  header_only.resize(54);
  short_bmp.resize(short_bmp.size() - 1);
  const Case cases[] = {
      {"8-bit", make_bmp(256, 240, 8), codec_test::kPicture240},
      {"320 wide", make_bmp(320, 240), codec_test::kPicture240},
      {"top-down", make_bmp(256, -240), codec_test::kPicture240},
      {"8 rows", make_bmp(256, 8), codec_test::kPicture240},
      {"bitmap block short of its rows", short_bmp, codec_test::kPicture240},
      {"header only", header_only, codec_test::kPicture240},
      {"no header", std::vector<uint8_t>(20, 0), codec_test::kPicture240},
      {"picture block short", make_bmp(256, 240), codec_test::kPicture240 - 1},
      {"height beyond the picture block", make_bmp(256, 256), codec_test::kPicture240},
  };
  for (const Case& c : cases) {
    // The picture starts as 9, so a refusal that came after some pixels were written would be
    // caught.
    Handle bmp(c.bmp), pic(c.picture_bytes, 9);
    EXPECT_EQ(BMP2YYUV(bmp, pic), 0) << c.what;
    for (uint8_t v : pic.bytes()) ASSERT_EQ(v, 9) << c.what;
    EXPECT_EQ(bmp.locks() + pic.locks(), 0u) << c.what;
  }
}

TEST_F(Colour, Yyuv2BmpWritesHeaderAndPixels) {
  Handle pic(codec_test::kPicture240, 128), bmp(184374, 0);
  ASSERT_EQ(YYUV2BMP(pic, bmp, 256, 240), 1);
  auto b = bmp.bytes();
  // The top byte is widened before its shift, since a byte of 128 or more shifted by 24 would not
  // fit in int.
  auto u32 = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24); };
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(u32(2), 184374u);
  EXPECT_EQ(u32(6), 0u);
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 256u);
  EXPECT_EQ(u32(22), 240u);
  EXPECT_EQ(b[26] | b[27] << 8, 1);
  EXPECT_EQ(b[28] | b[29] << 8, 24);
  EXPECT_EQ(u32(30), 0u);
  EXPECT_EQ(u32(34), 184320u);
  for (size_t at = 38; at < 54; at += 4) EXPECT_EQ(u32(at), 0u);
  for (size_t i = 54; i < b.size(); ++i) ASSERT_EQ(b[i], 128) << i;
}

TEST_F(Colour, BitmapRoundTripKeepsColoursClose) {
  auto b = make_bmp(256, 240);
  // Values run from 20 to 219; the first byte, i = 54, becomes 126 + 20 = 146.
  for (size_t i = 54; i < b.size(); ++i) b[i] = uint8_t((i * 7 / 3) % 200 + 20);
  // Give each 2 x 2 group one colour so that the chroma average loses nothing.
  for (int y = 0; y < 240; y += 2)
    for (int x = 0; x < 256; x += 2)
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          for (int c = 0; c < 3; ++c) b[54 + 768 * (y + dy) + 3 * (x + dx) + c] = b[54 + 768 * y + 3 * x + c];
  Handle bmp(b), pic(codec_test::kPicture240), back(b.size());
  ASSERT_EQ(BMP2YYUV(bmp, pic), 1);
  ASSERT_EQ(YYUV2BMP(pic, back, 256, 240), 1);
  auto r = back.bytes();
  EXPECT_LE(codec_test::max_abs_diff(b, r, 54), 4);
}

TEST_F(Colour, Yyuv2BmpRefusesWhatDoesNotFit) {
  struct Case {
    const char* what;
    int width, height;
    size_t picture_bytes, bitmap_bytes;
  };
  // For height 250 both blocks are large enough, so the refusal must come from the height not
  // being a multiple of 16.
  const Case cases[] = {
      {"width 320", 320, 240, codec_test::kPicture240, 54 + 960 * 240},
      {"width 128", 128, 240, codec_test::kPicture240, 184374},
      {"height 250", 256, 250, 16 * 6144, 54 + 768 * 250},
      {"height 0", 256, 0, codec_test::kPicture240, 184374},
      {"height -16", 256, -16, codec_test::kPicture240, 184374},
      {"bitmap block short", 256, 240, codec_test::kPicture240, 184373},
      {"picture block short", 256, 240, codec_test::kPicture240 - 1, 184374},
  };
  for (const Case& c : cases) {
    Handle pic(c.picture_bytes, 128), bmp(c.bitmap_bytes, 3);
    EXPECT_EQ(YYUV2BMP(pic, bmp, int16_t(c.width), int16_t(c.height)), 0) << c.what;
    for (uint8_t v : bmp.bytes()) ASSERT_EQ(v, 3) << c.what;
    EXPECT_EQ(bmp.locks() + pic.locks(), 0u) << c.what;
  }
}

}  // namespace
