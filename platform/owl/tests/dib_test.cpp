/*
 * Exercises owl::TDib by loading BMP images from memory and comparing what it reports. Most tests
 * fill a BmpLayout, let make_bmp turn it into file bytes, load those through from() and check
 * single pixels with PixelColor, whose y counts from the top whichever way the rows are stored.
 * One test builds an empty bitmap by size instead, and the last one expects an exception for each
 * damaged image. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/owl/dib.h"
#include "platform/owl/tests/bmp_builder.h"

namespace {

using bmp_test::BmpLayout;
using bmp_test::make_bmp;

// Callers pass a temporary vector, which is gone once the statement ends, so the returned TDib
// must not point into these bytes.
owl::TDib from(const std::vector<uint8_t>& bytes) { return owl::TDib(bytes.data(), bytes.size()); }

TEST(TDib, EmptyBitmapOf32767ColoursIs24BitBottomUp) {
  owl::TDib dib(255, 3, 32767, owl::DIB_RGB_COLORS);
  EXPECT_EQ(dib.BitsPixel(), 24);
  EXPECT_EQ(dib.Stride(), 768u);  // 765 rounded up
  EXPECT_EQ(dib.SizeImage(), 768u * 3);
  EXPECT_EQ(dib.NumColors(), 0u);
  EXPECT_FALSE(dib.IsTopDown());
  uint8_t h[40];
  dib.InfoHeaderBytes(h);
  // Fields are little-endian: the bytes 0x00, 0x09 at offset 20 are the image size, 0x0900 = 2304
  // = 768 * 3.
  const uint8_t expect[40] = {40, 0, 0, 0, 255, 0, 0, 0, 3, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
                              0x00, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(h, expect, 40));
  auto* bits = static_cast<const uint8_t*>(dib.GetBits());
  for (size_t i = 0; i < dib.SizeImage(); ++i) ASSERT_EQ(bits[i], 0);
  EXPECT_THROW(owl::TDib(0, 3, 32767), owl::TXOwl);
}

// Each depth keeps its own bits and colour table; rows read the same either storage way.
TEST(TDib, ReadsEachDepthAtItsOwnDepthBothRowOrders) {
  struct Case {
    uint16_t bits;
    // Pixels are packed from the high bits down: 1,0,1 is 101 plus five padding bits = 0xA0 at 1
    // bit, and 0x10, 0x10 at 4 bits, where the last nibble is padding.
    std::vector<uint8_t> top, bottom;  // two rows of 3 pixels: indices 1,0,1 / 0,1,0
  };
  const Case cases[] = {
      {1, {0xA0}, {0x40}},
      {4, {0x10, 0x10}, {0x01, 0x00}},
      {8, {1, 0, 1}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    for (int32_t sign : {1, -1}) {
      BmpLayout s;
      s.width = 3;
      // make_bmp stores the rows bottom first for a positive height and as listed for a negative
      // one, so the same pixels are expected for both signs.
      s.height = 2 * sign;
      s.bits = c.bits;
      s.palette = {0x000000, 0x112233};
      s.clr_used = 2;
      s.rows = {c.top, c.bottom};
      owl::TDib dib = from(make_bmp(s));
      SCOPED_TRACE(testing::Message() << "bits " << c.bits << " sign " << sign);
      EXPECT_EQ(dib.BitsPixel(), c.bits);
      EXPECT_EQ(dib.NumColors(), 2u);
      EXPECT_EQ(dib.IsTopDown(), sign < 0);
      EXPECT_EQ(dib.Height(), 2);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
          // Index 1 lies where x + y is even, as at (0,0), and gives 0x112233; index 0 gives
          // black.
          bool lit = ((x + y) % 2) == 0;
          owl::RGBQUAD q = dib.PixelColor(x, y);
          EXPECT_EQ(q.rgbRed, lit ? 0x11 : 0) << x << "," << y;
          EXPECT_EQ(q.rgbBlue, lit ? 0x33 : 0) << x << "," << y;
        }
    }
  }
}

TEST(TDib, ColourCountZeroMeansAllEntriesOfTheDepth) {
  BmpLayout s;
  s.bits = 4;
  // clr_used stays 0, so 4 bits mean 16 entries. Only the last one is red, and the pixel's high
  // nibble 0xF picks it, which shows that the table is read to its end.
  s.palette.assign(16, 0x0000FF);
  s.palette[15] = 0xFF0000;
  s.rows = {{0xF0}};
  owl::TDib dib = from(make_bmp(s));
  EXPECT_EQ(dib.NumColors(), 16u);
  EXPECT_EQ(dib.PixelColor(0, 0).rgbRed, 0xFF);
}

TEST(TDib, MissingLastRowPaddingStillLoads) {
  BmpLayout s;
  s.width = 1;
  s.height = 2;
  s.rows = {bmp_test::bgr_row(1, 1, 2, 3), bmp_test::bgr_row(1, 4, 5, 6)};
  // The height is positive, so the last stored row is image row 0; its blue byte 1 is checked
  // below.
  s.drop_tail = 1;  // 3 pixel bytes + 1 padding byte in the last stored row
  owl::TDib dib = from(make_bmp(s));
  EXPECT_EQ(dib.PixelColor(0, 0).rgbBlue, 1);
  EXPECT_EQ(dib.PixelColor(0, 1).rgbBlue, 4);
}

// The longer info headers (BITMAPV4, V5) begin with the 40-byte one: the colour table
// follows the whole header and the pixels start where bfOffBits says, past a gap too.
TEST(TDib, ReadsLongerInfoHeaders) {
  for (uint32_t info_size : {52u, 108u, 124u}) {
    SCOPED_TRACE(info_size);
    BmpLayout eight;
    eight.width = 3;
    eight.height = -2;
    eight.bits = 8;
    eight.info_size = info_size;
    eight.clr_used = 2;
    eight.palette = {0x102030, 0xA0B0C0};
    eight.rows = {{1, 0, 1}, {0, 0, 1}};
    owl::TDib dib = from(make_bmp(eight));
    EXPECT_EQ(dib.BitsPixel(), 8);
    EXPECT_EQ(dib.GetInfoHeader()->biSize, 40u);  // the header kept
    EXPECT_EQ(dib.PixelColor(0, 0).rgbRed, 0xA0);
    EXPECT_EQ(dib.PixelColor(1, 0).rgbRed, 0x10);
    EXPECT_EQ(dib.PixelColor(2, 1).rgbBlue, 0xC0);

    BmpLayout rgb;
    rgb.width = 2;
    rgb.height = 2;
    rgb.info_size = info_size;
    rgb.rows = {bmp_test::bgr_row(2, 1, 2, 3), bmp_test::bgr_row(2, 4, 5, 6)};
    std::vector<uint8_t> bytes = make_bmp(rgb);
    const size_t at = 14 + info_size;
    bytes.insert(bytes.begin() + long(at), 100, 0x5A);  // a gap before the pixels
    // One byte is enough because the largest offset is 14 + 124 + 100 = 238. A reader that ignored
    // it would find 0x5A instead of the pixels.
    bytes[10] = uint8_t(at + 100);  // bfOffBits: below 256 here
    dib = from(bytes);
    EXPECT_EQ(dib.BitsPixel(), 24);
    EXPECT_EQ(dib.PixelColor(1, 0).rgbBlue, 1);
    EXPECT_EQ(dib.PixelColor(0, 1).rgbRed, 6);
  }
}

TEST(TDib, RefusesWhatItCannotReadAndSaysWhy) {
  auto layout = [] {
    BmpLayout s;
    s.width = 2;
    s.height = 2;
    s.rows = {bmp_test::bgr_row(2, 0, 0, 0), bmp_test::bgr_row(2, 0, 0, 0)};
    return s;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    owl::DibFault fault;
    // The number the exception carries, such as the refused depth; 0 for faults that have none.
    long value = 0;
  };
  using owl::DibFault;
  // Some cases depend on sizes. A row is 6 pixel bytes plus 2 of padding, so cutting 3 bytes loses
  // part of the last pixel. "table past end" leaves clr_used at 0, which asks for 256 entries
  // where one is stored. "header past end" turns the header size 40 into 0x1028 = 4136, far more
  // than the 70 bytes of the file.
  std::vector<Case> bad;
  { auto s = layout(); s.bits = 16; bad.push_back({"16 bits", make_bmp(s), DibFault::Depth, 16}); }
  { auto s = layout(); s.bits = 32; bad.push_back({"32 bits", make_bmp(s), DibFault::Depth, 32}); }
  { auto s = layout(); s.compression = 1; bad.push_back({"RLE", make_bmp(s), DibFault::Compression, 1}); }
  { auto s = layout(); s.info_size = 12; bad.push_back({"core header", make_bmp(s), DibFault::HeaderSize, 12}); }
  { auto s = layout(); s.width = 0; s.rows.clear(); bad.push_back({"width 0", make_bmp(s), DibFault::Size}); }
  { auto s = layout(); s.height = 0; s.rows.clear(); bad.push_back({"height 0", make_bmp(s), DibFault::Size}); }
  { auto s = layout(); s.width = 40000; s.rows.clear(); bad.push_back({"width 40000", make_bmp(s), DibFault::Size}); }
  { auto s = layout(); s.height = -40000; s.rows.clear(); bad.push_back({"height -40000", make_bmp(s), DibFault::Size}); }
  { auto s = layout(); s.drop_tail = 3; bad.push_back({"last pixel missing", make_bmp(s), DibFault::Truncated}); }
  { auto s = layout(); s.bits = 8; s.clr_used = 300; bad.push_back({"too many colours", make_bmp(s), DibFault::ColourCount, 300}); }
  { auto s = layout(); s.bits = 8; s.palette = {0}; bad.push_back({"table past end", make_bmp(s), DibFault::Truncated}); }
  { auto b = make_bmp(layout()); b[15] = 0x10; bad.push_back({"header past end", b, DibFault::Truncated}); }
  { auto s = layout(); auto b = make_bmp(s); b[0] = 'X'; bad.push_back({"no BM", b, DibFault::NotBitmap}); }
  { auto s = layout(); auto b = make_bmp(s); b.resize(30); bad.push_back({"headers cut off", b, DibFault::Truncated}); }
  bad.push_back({"empty", {}, DibFault::NotBitmap});
  for (const auto& c : bad) {
    // An exception of another type is not caught here; it fails the test and leaves the remaining
    // cases unchecked.
    try {
      from(c.bytes);
      ADD_FAILURE() << c.what << " was read";
    } catch (const owl::TXDib& e) {
      EXPECT_EQ(e.fault, c.fault) << c.what;
      EXPECT_EQ(e.value, c.value) << c.what;
    }
  }
  EXPECT_THROW(owl::TDib("/nonexistent/x.bmp"), owl::TXDib);
}

}  // namespace
