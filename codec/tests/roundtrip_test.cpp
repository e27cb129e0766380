// Encode-decode round trips on pictures of every kind, at all levels, with and without
// a caller's table and attribute bits.
#include <gtest/gtest.h>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/tests/codec_test_support.h"

namespace {

using codec_test::Handle;
using codec_test::Kind;

const Kind kKinds[] = {Kind::Flat, Kind::Gradient, Kind::Noise, Kind::Extremes, Kind::Photo, Kind::Stripes};

// The export's raw result beside the bytes it produced; code is empty when size is 0.
struct Coded {
  int32_t size;
  std::vector<uint8_t> code;
};

// The code block is about twice the encoder's own size limit, so a 0 from here means the limit was
// passed and not that the block was too small.
Coded compress(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& attributes, const uint8_t* table) {
  Handle pic(picture), code(131072);
  int32_t n = COMPRESSVRL(pic, code, 240, table, attributes.data());
  return {n, code.bytes(size_t(n > 0 ? n : 0))};
}

// The picture block is filled before decoding, so bytes that the decoder leaves alone can be told
// from those it writes.
std::vector<uint8_t> uncompress(const std::vector<uint8_t>& code, uint8_t fill, int16_t* result) {
  Handle in(code), pic(codec_test::kPicture240, fill);
  *result = UNCOMPRESSVRL(in, pic, 240);
  return pic.bytes();
}

// Both vectors must have the same length and must not be empty: the loop runs over a's length and
// the sum is divided by it.
double mean_abs_diff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double s = 0;
  for (size_t i = 0; i < a.size(); ++i) s += std::abs(int(a[i]) - int(b[i]));
  return s / double(a.size());
}

TEST(RoundTrip, EveryKindAtEveryLevel) {
  std::vector<uint8_t> custom(128);
  // Both halves of 64 entries get the same ramp, from 4 up to 4 + 63 * 3 = 193, which fits a byte.
  for (int i = 0; i < 128; ++i) custom[i] = uint8_t(4 + (i % 64) * 3);
  const std::vector<uint8_t> defaults = codec_test::default_table();
  for (Kind kind : kKinds) {
    auto picture = codec_test::make_picture(kind);
    for (int level = 0; level < 16; ++level) {
      for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(std::string(codec_test::kind_name(kind)) + " level " + std::to_string(level) + " variant " +
                     std::to_string(variant));
        // 0: default table; 1: caller's table; 2: default table, scale symbols forced.
        std::vector<uint8_t> a(240, uint8_t(level | (variant == 2 ? 0x10 : 0)));
        Coded c = compress(picture, a, variant == 1 ? custom.data() : defaults.data());
        if (c.size == 0) {
          // Only noise at the finest levels passes the code's size limit.
          EXPECT_EQ(kind, Kind::Noise);
          EXPECT_LE(level, 1);
          continue;
        }
        EXPECT_LE(c.size, 65508);
        // The second byte is 0xFF when the first segment carries a table; the test without a table
        // rewrites it to 0xF8.
        EXPECT_EQ(c.code[1], 0xFF);
        int16_t result;
        auto decoded = uncompress(c.code, 0, &result);
        ASSERT_EQ(result, 1);
        double err = mean_abs_diff(decoded, picture);
        // Only the finest level with the default table is held to a bound on each single byte; the
        // other cases are judged by their mean error.
        if (level == 0 && variant != 1) {
          EXPECT_LE(codec_test::max_abs_diff(decoded, picture), 8);
        }
        if (kind == Kind::Flat || kind == Kind::Gradient) {
          EXPECT_LE(err, 3.0);
        }
        EXPECT_LE(err, 64.0);
      }
    }
  }
}

TEST(RoundTrip, NullMacroblocksKeepTheirPlaceAndTheirBytes) {
  for (Kind kind : {Kind::Photo, Kind::Gradient, Kind::Noise}) {
    SCOPED_TRACE(codec_test::kind_name(kind));
    auto picture = codec_test::make_picture(kind, 15, 3);
    std::vector<uint8_t> a(240, 2);
    // Nulls are put where position could slip: scattered ones, the first macroblock of each row,
    // all of row 9 (144 to 159), and row 5 except its last. There 80 to 94 are null and 95 is
    // coded, since 95 % 7 is 4.
    for (int i = 0; i < 240; ++i)
      if (i % 7 == 3 || i % 16 == 0 || (i / 16 == 5 && i % 16 < 15) || i / 16 == 9) a[i] = 0x82;
    Coded c = compress(picture, a, codec_test::default_table().data());
    ASSERT_GT(c.size, 0);
    int16_t result;
    auto decoded = uncompress(c.code, 77, &result);
    ASSERT_EQ(result, 1);
    for (int mb = 0; mb < 240; ++mb) {
      size_t from = size_t(mb) * 384, to = from + 384;
      if (a[mb] & 0x80) {
        for (size_t i = from; i < to; ++i) ASSERT_EQ(decoded[i], 77) << "null macroblock " << mb;
      } else {
        // The error is averaged over one macroblock, not the picture, so a macroblock decoded into
        // its neighbour's place can't hide in the total.
        double s = 0;
        for (size_t i = from; i < to; ++i) s += std::abs(int(decoded[i]) - int(picture[i]));
        EXPECT_LE(s / 384, kind == Kind::Noise ? 40.0 : 6.0) << "macroblock " << mb;
      }
    }
  }
}

// The order of the two decodings matters: the first loads the table of twelves into the decoder's
// shared state, and the second, whose code has no table, must find it there.
TEST(RoundTrip, CodeWithoutTableUsesTheDecodersLastTable) {
  std::vector<uint8_t> table(128, 12);
  auto picture = codec_test::make_picture(Kind::Photo);
  Coded c = compress(picture, std::vector<uint8_t>(240, 4), table.data());
  ASSERT_GT(c.size, 0);
  int16_t result;
  auto first = uncompress(c.code, 0, &result);
  ASSERT_EQ(result, 1);
  // The same code with its table taken out of the first segment.
  std::vector<uint8_t> bare = c.code;
  // The 128 table bytes follow the segment's four head bytes, so they are bytes 4 to 131.
  bare.erase(bare.begin() + 4, bare.begin() + 132);
  bare[1] = 0xF8;
  // The segment length is stored high byte first and counts the table, so it drops by 128: a
  // length of 0x0290 (656) becomes 0x0210 (528).
  int len = (bare[2] << 8 | bare[3]) - 128;
  bare[2] = uint8_t(len >> 8);
  bare[3] = uint8_t(len);
  EXPECT_EQ(uncompress(bare, 0, &result), first);
  EXPECT_EQ(result, 1);
}

TEST(RoundTrip, CodePastTheSizeLimitIsRefused) {
  auto noise = codec_test::make_picture(Kind::Noise);
  std::vector<uint8_t> a(240, 0);
  uint8_t out[1];
  // The reference coder agrees that this picture passes the limit.
  std::vector<uint8_t> big(200000);
  // The buffer of 200,000 bytes is far larger than the limit, so the 0 comes from the limit and
  // not from lack of room.
  EXPECT_EQ(vrl::encode_vrl_plain(vrl::kDefaultQTable.data(), a.data(), noise.data(), 15, big.data(), big.size()), 0);
  EXPECT_EQ(compress(noise, a, nullptr).size, 0);
  // A code buffer too small for the code: refused, nothing written outside it.
  auto grey = std::vector<uint8_t>(codec_test::kPicture240, 128);
  // The grey picture codes to exactly 1660 bytes, so 1659 is the largest block that must be
  // refused.
  for (size_t cap : {size_t(0), size_t(1), size_t(100), size_t(1659)}) {
    Handle pic(grey), code(cap);
    EXPECT_EQ(COMPRESSVRL(pic, code, 240, vrl::kDefaultQTable.data(), a.data()), 0) << cap;
  }
  // A block of exactly the code's size is accepted: the encoder needs no spare room behind the
  // last byte.
  Handle pic(grey), code(1660);
  EXPECT_EQ(COMPRESSVRL(pic, code, 240, vrl::kDefaultQTable.data(), a.data()), 1660);
  (void)out;
}

}  // namespace
