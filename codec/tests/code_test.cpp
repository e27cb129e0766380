// Known answers of the encoder and decoder on small hand-derived pictures.
#include <gtest/gtest.h>

#include "codec/tests/codec_test_support.h"

namespace {

using codec_test::CodeWriter;
using codec_test::Handle;

std::vector<uint8_t> compress(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& attributes,
                              const std::vector<uint8_t>& table = codec_test::default_table(),
                              int height = 240) {
  Handle pic(picture), code(131072);
  int32_t n = COMPRESSVRL(pic, code, int16_t(height), table.empty() ? nullptr : table.data(), attributes.data());
  EXPECT_EQ(pic.locks() + code.locks(), 0u);
  return code.bytes(size_t(n));
}

std::vector<uint8_t> grey() { return std::vector<uint8_t>(codec_test::kPicture240, 128); }
std::vector<uint8_t> attrs(uint8_t v = 0) { return std::vector<uint8_t>(240, v); }

// The grey picture's code as the format lays it out, written by the test's own writer.
std::vector<uint8_t> grey_code_by_hand() {
  CodeWriter w;
  for (int row = 0; row < 15; ++row) {
    w.begin_segment(row == 0 ? codec_test::default_table() : std::vector<uint8_t>{});
    if (row == 0) w.sym(vrl::kLumDC, 0x10);  // scale 0
    for (int mb = 0; mb < 16; ++mb) codec_test::flat_macroblock(w);
    w.end_segment();
  }
  return w.out;
}

TEST(VrlCode, GreyPictureKnownAnswer) {
  auto code = compress(grey(), attrs());
  ASSERT_EQ(code.size(), 1660u);
  const uint8_t head[] = {0xFF, 0xFF, 0x00, 0xDE, 0x04, 0x03, 0x04, 0x05};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(code[i], head[i]) << i;
  const uint8_t data[] = {0xF8, 0x0F, 0x8F, 0x8F, 0x8F, 0x9F, 0x3E, 0x3E};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(code[132 + i], data[i]) << i;
  // Fourteen segments of 102 bytes (LEN 92) follow the first of 232.
  for (int s = 0; s < 14; ++s) {
    size_t at = 232 + 102 * size_t(s);
    EXPECT_EQ(code[at], 0xFF);
    EXPECT_EQ(code[at + 1], 0xF8);
    EXPECT_EQ(code[at + 2] << 8 | code[at + 3], 92);
  }
  EXPECT_EQ(code, grey_code_by_hand());

  Handle in(code), pic(codec_test::kPicture240, 0);
  EXPECT_EQ(UNCOMPRESSVRL(in, pic, 240), 1);
  for (uint8_t v : pic.bytes()) ASSERT_EQ(v, 128);
}

TEST(VrlCode, AttributeBitsShapeTheCode) {
  struct Case {
    const char* what;
    std::vector<uint8_t> attributes;
    size_t size;
    int first_len;
  };
  auto null3 = attrs();
  null3[0] = null3[1] = null3[2] = 0x80;
  auto null_row = attrs();
  for (int i = 0; i < 16; ++i) null_row[i] = 0x80;
  const Case cases[] = {
      {"three null macroblocks", null3, 1644, 206},
      {"a null first row", null_row, 1568, 128},
      {"every scale forced", attrs(0x10), 2018, -1},
  };
  for (const Case& c : cases) {
    auto code = compress(grey(), c.attributes);
    EXPECT_EQ(code.size(), c.size) << c.what;
    if (c.first_len >= 0) {
      EXPECT_EQ(code[2] << 8 | code[3], c.first_len) << c.what;
    }
  }
  // The escape follows the scale symbol: 111110000, 1111011, 11010 (0x21), 1.
  auto code = compress(grey(), null3);
  CodeWriter w;
  w.begin_segment();
  w.bits("111110000 1111011 11010 1");
  codec_test::flat_macroblock(w);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(code[132 + i], w.out[4 + i]) << i;
  // A null first row leaves the scale symbol to the second segment.
  code = compress(grey(), null_row);
  EXPECT_EQ(code[138], 0xFF);
  EXPECT_EQ(code[139], 0xF8);
  EXPECT_EQ(code[142], 0xF8);  // 11111000 0...
}

TEST(VrlCode, LargestDcDifferenceAndStuffedBytes) {
  // First macroblock: top-left block 255, the others 0, at scale 0. The bottom-left block
  // follows the top-left one, so its DC difference is -256 - 254 = -510 (category 9).
  auto p = grey();
  for (int i = 0; i < 256; ++i) p[i] = i < 64 ? 255 : 0;
  auto code = compress(p, attrs());
  CodeWriter w;
  w.begin_segment(codec_test::default_table());
  w.bits("111110000 111100 11111110 11111 1111010 000000001 11111");
  // 11111000 01111001 11111101 11111111 ... : the fourth byte is stuffed.
  ASSERT_EQ(w.out[4 + 128 + 3], 0xFF);
  ASSERT_EQ(w.out[4 + 128 + 4], 0x00);
  for (size_t i = 132; i < w.out.size(); ++i) EXPECT_EQ(code[i], w.out[i]) << i;

  Handle in(code), pic(codec_test::kPicture240);
  ASSERT_EQ(UNCOMPRESSVRL(in, pic, 240), 1);
  auto d = pic.bytes();
  EXPECT_LE(codec_test::max_abs_diff(d, p, 0, 384), 1);
}

TEST(VrlCode, ValueBitsOfSmallAndLargeCoefficients) {
  // A hand-made block: DC +1, AC -1 at zigzag 1, +1 at 2, -256 after nine zeros,
  // +3 after sixteen zeros, and a non-zero coefficient 63 with no end of block.
  CodeWriter w;
  std::vector<uint8_t> table(128, 4);  // every step (4 x 1) >> 2 = 1 at scale 1
  w.begin_segment(table);
  w.sym(vrl::kLumDC, 0x11);
  w.sym(vrl::kLumDC, 1);
  w.bits("1");  // +1
  w.sym(vrl::kLumAC, 0x01);
  w.bits("0");  // -1
  w.sym(vrl::kLumAC, 0x01);
  w.bits("1");  // +1
  w.sym(vrl::kLumAC, 0x99);
  w.bits("011111111");  // -256
  w.sym(vrl::kLumAC, 0x10);
  w.sym(vrl::kLumAC, 0x02);
  w.value(3, 2);
  w.sym(vrl::kLumAC, 0x10);
  w.sym(vrl::kLumAC, 0xF1);  // fifteen zeros, then coefficient 61
  w.value(1, 1);
  w.sym(vrl::kLumAC, 0x01);
  w.value(-1, 1);
  w.sym(vrl::kLumAC, 0x01);  // coefficient 63: the block ends without end of block
  w.value(1, 1);
  for (int i = 0; i < 3; ++i) codec_test::flat_block(w, vrl::kLumDC);
  codec_test::flat_block(w, vrl::kChromDC);
  codec_test::flat_block(w, vrl::kChromDC);
  w.end_segment();
  Handle in(w.out), pic(6144, 0);
  ASSERT_EQ(UNCOMPRESSVRL(in, pic, 16), 1);
  // Macroblocks 1..15 are null (no data left): they keep their bytes.
  auto d = pic.bytes();
  for (size_t i = 384; i < d.size(); ++i) ASSERT_EQ(d[i], 0) << i;
  // The first block is not flat; the others keep DC 1 (step 1), which decodes to 128.
  int distinct = 0;
  for (int i = 1; i < 64; ++i) distinct += d[i] != d[0];
  EXPECT_GT(distinct, 0);
  for (size_t i = 64; i < 384; ++i) ASSERT_EQ(d[i], 128) << i;
}

TEST(VrlCode, DequantisedValuesAreClampedBeforeTheTransform) {
  // Step 2 everywhere (table 8, scale 1). The first block has DC -128 (-256 once
  // dequantised) and 255 at row 1, column 0 (zigzag position 2), which dequantises to
  // 510 and is clamped to 255. Column 0 of the first pass is then -8192 + w x 255 for
  // the row weights w = 44, 38, 25, 9, -9, ...; unclamped, 510 would give 255 in row 0.
  CodeWriter w;
  w.begin_segment(std::vector<uint8_t>(128, 8));
  w.sym(vrl::kLumDC, 0x11);
  w.sym(vrl::kLumDC, 8);
  w.value(-128, 8);
  w.sym(vrl::kLumAC, 0x18);
  w.value(255, 8);
  w.sym(vrl::kLumAC, 0x00);
  for (int i = 0; i < 3; ++i) codec_test::flat_block(w, vrl::kLumDC);
  codec_test::flat_block(w, vrl::kChromDC);
  codec_test::flat_block(w, vrl::kChromDC);
  w.end_segment();
  Handle in(w.out), pic(6144, 0);
  ASSERT_EQ(UNCOMPRESSVRL(in, pic, 16), 1);
  auto d = pic.bytes();
  const uint8_t rows[8] = {175, 151, 99, 35, 0, 0, 0, 0};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(d[size_t(8 * r + c)], rows[r]) << r << "," << c;
  for (size_t i = 64; i < 256; ++i) ASSERT_EQ(d[i], 0) << i;  // DC -128 kept by the predictor
  for (size_t i = 256; i < 384; ++i) ASSERT_EQ(d[i], 128) << i;
}

}  // namespace
