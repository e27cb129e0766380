#include "picture/dib_direct.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "picture/load_dib.h"
#include "picture/tests/picture_test_support.h"

namespace picture {
namespace {

using namespace picture_test;

class DirectRows : public Scratch {};

std::unique_ptr<owl::TDib> load(const std::string& name, bool by_rows) {
  return std::unique_ptr<owl::TDib>(by_rows ? load_picture_dib_by_rows(name.c_str()) : load_picture_dib(name.c_str()));
}

// Raw RGB and PPM rows read straight into the bitmap give the bitmap of the row-by-row
// reading: widths with and without row padding, odd and even heights, and a PPM header
// with a comment.
TEST_F(DirectRows, GiveTheBitmapOfTheRowInterface) {
  for (auto [w, h] : {std::pair{256, 240}, {255, 7}, {4, 1}, {1, 3}, {17, 16}, {1360, 2}}) {
    Picture p = varied_picture(w, h);
    for (const char* name : {"d.ppm", "d.RGB"}) {
      ASSERT_EQ(write_picture(path(name), p, 0), 1);
      auto direct = load(path(name), false), rows = load(path(name), true);
      ASSERT_NE(direct, nullptr) << name << " " << w << "x" << h;
      ASSERT_NE(rows, nullptr);
      ASSERT_EQ(direct->SizeImage(), rows->SizeImage());
      const auto* a = static_cast<const uint8_t*>(direct->GetBits());
      const auto* b = static_cast<const uint8_t*>(rows->GetBits());
      EXPECT_TRUE(std::equal(a, a + direct->SizeImage(), b)) << name << " " << w << "x" << h;
      EXPECT_EQ(direct->PixelColor(w - 1, 0).rgbRed, pixel_red(p.at(w - 1, 0)));
    }
  }
  std::string ppm = "P6\n# made by hand\n3 2\n255\n";
  for (int i = 0; i < 18; ++i) ppm += char(i * 13);
  write_bytes(path("c.ppm"), std::vector<uint8_t>(ppm.begin(), ppm.end()));
  auto direct = load(path("c.ppm"), false), rows = load(path("c.ppm"), true);
  ASSERT_NE(direct, nullptr);
  ASSERT_NE(rows, nullptr);
  const auto* a = static_cast<const uint8_t*>(direct->GetBits());
  EXPECT_TRUE(std::equal(a, a + direct->SizeImage(), static_cast<const uint8_t*>(rows->GetBits())));
}

// A PPM picture whose maximum is not 255 has its samples scaled, so its rows go
// through the row interface: both loadings give the scaled colours.
TEST_F(DirectRows, ScaledSamplesAreNotReadStraight) {
  struct File {
    std::string header;
    std::vector<uint8_t> samples;
    uint32_t first;  // the first pixel, scaled
  };
  const File files[] = {
      {"P6 2 1 65535\n", {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, make_pixel(255, 0, 128)},
      {"P6 2 1 15\n", {15, 0, 8, 1, 2, 3}, make_pixel(255, 0, 136)},
  };
  for (const auto& [header, samples, first] : files) {
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    write_bytes(path("s.ppm"), bytes);
    Picture p;
    ASSERT_TRUE(read_picture(path("s.ppm"), p)) << header;
    for (bool by_rows : {false, true}) {
      auto dib = load(path("s.ppm"), by_rows);
      ASSERT_NE(dib, nullptr) << header;
      for (int x = 0; x < 2; ++x) {
        owl::RGBQUAD c = dib->PixelColor(x, 0);
        EXPECT_EQ(make_pixel(c.rgbRed, c.rgbGreen, c.rgbBlue), p.at(x, 0)) << header << by_rows;
      }
    }
    EXPECT_EQ(p.at(0, 0), first) << header;
  }
}

// Both readings write the bitmap's bits over whatever the memory held: row padding
// comes out zero even when the allocation reuses memory full of other bytes.
TEST_F(DirectRows, RowPaddingIsZeroWhateverTheMemoryHeld) {
  const Picture p = varied_picture(255, 7);
  ASSERT_EQ(write_picture(path("p.ppm"), p, 0), 1);
  for (int round = 0; round < 3; ++round) {
    for (bool by_rows : {false, true}) {
      { std::vector<uint8_t> dirty(768 * 7, 0xA5); }
      auto dib = load(path("p.ppm"), by_rows);
      ASSERT_NE(dib, nullptr);
      ASSERT_EQ(dib->Stride(), 768u);
      const auto* bits = static_cast<const uint8_t*>(dib->GetBits());
      for (int y = 0; y < 7; ++y) {
        const uint8_t* row = bits + 768 * size_t(6 - y);
        for (int x = 0; x < 255; ++x) ASSERT_EQ(row[3 * x + 1], pixel_green(p.at(x, y))) << by_rows;
        for (int i = 765; i < 768; ++i) ASSERT_EQ(row[i], 0) << by_rows << " row " << y;
      }
    }
  }
}

TEST_F(DirectRows, AFileEndingBeforeTheLastPixelGivesNoBitmapEitherWay) {
  ASSERT_EQ(write_picture(path("t.ppm"), varied_picture(8, 4), 0), 1);
  auto bytes = read_bytes(path("t.ppm"));
  for (size_t cut : {size_t{1}, size_t{24}, size_t{90}}) {
    std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - static_cast<long>(cut));
    write_bytes(path("s.ppm"), shorter);
    EXPECT_EQ(load(path("s.ppm"), false), nullptr) << cut;
    EXPECT_EQ(load(path("s.ppm"), true), nullptr) << cut;
  }
  // Bytes past the last pixel are not needed and change nothing.
  bytes.push_back(0x77);
  write_bytes(path("l.ppm"), bytes);
  EXPECT_NE(load(path("l.ppm"), false), nullptr);
}

}  // namespace
}  // namespace picture
