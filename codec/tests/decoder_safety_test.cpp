// The decoder on hand-made and damaged code: null-run escapes as the code format
// defines them, and no read or write outside the blocks on any input.
#include <gtest/gtest.h>

#include "codec/decoder.h"
#include "codec/tests/codec_test_support.h"

namespace {

using codec_test::CodeWriter;
using codec_test::Handle;

int16_t decode(const std::vector<uint8_t>& code, int height, std::vector<uint8_t>* picture = nullptr,
               uint8_t fill = 0) {
  Handle in(code), pic(size_t(height / 16 > 0 ? height / 16 : 0) * 6144, fill);
  int16_t r = UNCOMPRESSVRL(in, pic, int16_t(height));
  EXPECT_EQ(in.locks() + pic.locks(), 0u);
  if (picture) *picture = pic.bytes();
  return r;
}

std::vector<uint8_t> grey_code() {
  std::vector<uint8_t> grey(codec_test::kPicture240, 128), a(240, 0);
  Handle pic(grey), code(131072);
  int32_t n = COMPRESSVRL(pic, code, 240, vrl::kDefaultQTable.data(), a.data());
  return code.bytes(size_t(n));
}

TEST(DecoderEscape, SkipsNullMacroblocksAndRestartsPredictors) {
  CodeWriter w;
  w.begin_segment(codec_test::default_table());
  w.sym(vrl::kLumDC, 0x10);  // scale 0: luminance steps 1
  w.sym(vrl::kLumDC, 4);
  w.value(10, 4);  // DC 10: samples 133
  w.sym(vrl::kLumAC, 0x00);
  for (int i = 0; i < 3; ++i) codec_test::flat_block(w, vrl::kLumDC);
  codec_test::flat_block(w, vrl::kChromDC);
  codec_test::flat_block(w, vrl::kChromDC);
  w.sym(vrl::kLumDC, 0x0F);  // two null macroblocks
  w.sym(vrl::kLumAC, 0x11);
  w.bits("1");
  codec_test::flat_macroblock(w);  // DC difference 0 from a restarted predictor: 128
  w.end_segment();
  std::vector<uint8_t> pic;
  ASSERT_EQ(decode(w.out, 16, &pic, 9), 1);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(pic[i], 133) << i;
  for (int i = 256; i < 384; ++i) ASSERT_EQ(pic[i], 128) << i;
  for (int i = 384; i < 3 * 384; ++i) ASSERT_EQ(pic[i], 9) << i;  // null: left as they were
  for (int i = 3 * 384; i < 4 * 384; ++i) ASSERT_EQ(pic[i], 128) << i;
  for (int i = 4 * 384; i < 6144; ++i) ASSERT_EQ(pic[i], 9) << i;  // the row's null tail
}

// A one-segment code whose first block is written by `body`, then flat blocks.
template <class F>
std::vector<uint8_t> one_segment(F body) {
  CodeWriter w;
  w.begin_segment(codec_test::default_table());
  w.sym(vrl::kLumDC, 0x11);
  body(w);
  for (int i = 0; i < 20; ++i) codec_test::flat_macroblock(w);
  w.end_segment();
  return w.out;
}

TEST(DecoderSafety, MalformedCodeFailsWithZero) {
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
  };
  std::vector<Case> cases = {
      {"sixteen zeros past coefficient 63", one_segment([](CodeWriter& w) {
         w.sym(vrl::kLumDC, 0);
         for (int i = 0; i < 4; ++i) w.sym(vrl::kLumAC, 0x10);
       })},
      {"a run past coefficient 63", one_segment([](CodeWriter& w) {
         w.sym(vrl::kLumDC, 0);
         for (int i = 0; i < 3; ++i) w.sym(vrl::kLumAC, 0x10);
         w.sym(vrl::kLumAC, 0xF1);
         w.bits("1");
       })},
      {"an escape past the row", one_segment([](CodeWriter& w) {
         w.sym(vrl::kLumDC, 0x0F);
         w.sym(vrl::kLumAC, 0xF1);
         w.bits("1");
       })},
      {"an escape inside a macroblock", one_segment([](CodeWriter& w) {
         codec_test::flat_block(w, vrl::kLumDC);
         w.sym(vrl::kLumDC, 0x0F);
         w.sym(vrl::kLumAC, 0x01);
         w.bits("1");
       })},
      {"no head at all", std::vector<uint8_t>(100, 0)},
      {"a head cut off", {0x00, 0xFF, 0xFF, 0x00}},
      {"a table cut off", {0xFF, 0xFF, 0x00, 0x84, 1, 2, 3}},
      {"LEN shorter than the table", [] {
         auto c = grey_code();
         c[3] = 100;
         return c;
       }()},
      {"an empty block", {}},
  };
  auto grey = grey_code();
  for (size_t n = 0; n < grey.size(); n += 41) cases.push_back({"code cut short", std::vector<uint8_t>(grey.begin(), grey.begin() + long(n))});
  // Code that runs to the end of its block: no trailer, no pad.
  cases.push_back({"code without its last bytes", std::vector<uint8_t>(grey.begin(), grey.end() - 7)});
  for (const Case& c : cases) EXPECT_EQ(decode(c.code, 240), 0) << c.what << " " << c.code.size();
}

// A code that ends before the data of its last segment are complete fails, in both
// decoders, wherever it is cut: after the segment's head, inside its data, at a
// macroblock's end (where the rest of the row could pass for null macroblocks), before
// the pad byte. Only its six trailing zeros may be missing.
TEST(DecoderSafety, CodeCutBeforeItsLastSegmentEndsFails) {
  struct Case {
    codec_test::Kind kind;
    int rows;
    uint8_t level;
  };
  const Case cases[] = {{codec_test::Kind::Flat, 2, 0},
                        {codec_test::Kind::Gradient, 2, 3},
                        {codec_test::Kind::Noise, 1, 9}};
  for (const Case& c : cases) {
    std::vector<uint8_t> picture = codec_test::make_picture(c.kind, c.rows), a(240, c.level);
    Handle pic(picture), out(131072);
    int32_t n = COMPRESSVRL(pic, out, int16_t(16 * c.rows), nullptr, a.data());
    ASSERT_GT(n, 0);
    const std::vector<uint8_t> code = out.bytes(size_t(n));
    const size_t complete = code.size() - 6;  // the last segment's data end here
    for (size_t cut = 0; cut <= code.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << codec_test::kind_name(c.kind) << " cut at " << cut << " of "
                                      << code.size());
      const std::vector<uint8_t> head(code.begin(), code.begin() + long(cut));
      std::vector<uint8_t> plain_pic(picture.size()), fast_pic(picture.size());
      vrl::DecoderState plain_state, fast_state;
      bool plain = vrl::decode_vrl_plain(plain_state, head.data(), head.size(), plain_pic.data(), c.rows);
      bool fast = vrl::decode_vrl(fast_state, head.data(), head.size(), fast_pic.data(), c.rows);
      ASSERT_EQ(plain, cut >= complete);
      ASSERT_EQ(fast, plain);
      ASSERT_EQ(fast_pic, plain_pic);
    }
    EXPECT_EQ(decode(std::vector<uint8_t>(code.begin(), code.end() - 7), 16 * c.rows), 0);
    EXPECT_EQ(decode(std::vector<uint8_t>(code.begin(), code.end() - 6), 16 * c.rows), 1);
  }
}

TEST(DecoderSafety, HeadSearchStopsAtItsLimit) {
  auto code = grey_code();
  code.resize(65530, 0);
  std::vector<uint8_t> pic;
  // Sixteen rows asked of a code of fifteen: fifteen decoded, then no head.
  EXPECT_EQ(decode(code, 256, &pic, 3), 0);
  for (size_t i = 0; i < 15 * 6144; ++i) ASSERT_EQ(pic[i], 128) << i;
  for (size_t i = 15 * 6144; i < pic.size(); ++i) ASSERT_EQ(pic[i], 3) << i;
  // A head at offset 65,530 lies beyond the search even in a longer block.
  code.push_back(0xFF);
  code.push_back(0xF8);
  code.insert(code.end(), 8, 0);
  EXPECT_EQ(decode(code, 256), 0);
  // One byte earlier it is found: an empty segment (LEN 0) of null macroblocks.
  code.erase(code.begin() + 65529);
  EXPECT_EQ(decode(code, 256, &pic, 3), 1);
}

TEST(DecoderSafety, AnyHeightAndGarbageStaysInBounds) {
  uint32_t s = 99;
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint8_t> code(size_t(trial * 7 % 600));
    for (auto& b : code) {
      s = s * 1103515245u + 12345u;
      b = uint8_t(s >> 16);
    }
    if (code.size() > 4) code[0] = 0xFF;
    decode(code, (trial % 20) * 16 + trial % 3);
  }
}

}  // namespace
