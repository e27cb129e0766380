// The handler table as a whole: one picture in every format gives the same bitmap.
#include <gtest/gtest.h>

#include <memory>

#include "picture/load_dib.h"
#include "picture/tests/bit_writer.h"
#include "picture/tests/picture_test_support.h"

namespace picture {
namespace {

using namespace picture_test;

class AllFormats : public Scratch {};

constexpr int kW = 19, kH = 6;
// Components whose 5-bit level expands back to themselves ((v << 3) | (v >> 2)).
constexpr uint8_t kRed = 132, kGreen = 255, kBlue = 0;

std::string fff0_file() {
  std::string b(1024, '\0');
  b[0] = b[1] = b[2] = char(0xFF);
  b[3] = char(0xF0);
  b.replace(20, 8, "00130006");
  for (int i = 0; i < kW * kH; ++i) b += std::string{char(kRed), char(kGreen), char(kBlue), '\0'};
  return b;
}

// One run of a new colour after the empty first run.
std::string x68_file() {
  format_test::BitWriter w;
  w.bytes("PIC").bytes("one colour").value(0x1A, 8).value(0, 8);
  w.value(0, 16).value(15, 16).value(kW, 16).value(kH, 16);
  w.bits("00");  // length 1: no pixels of the initial colour
  w.bits("0").value((kGreen >> 3) << 10 | (kRed >> 3) << 5 | (kBlue >> 3), 15).bits("0");
  // Length 114 = v + 2^(k+1) - 1 with k = 5: v = 51 in 6 bits.
  w.bits("111110").value(114 - 63, 6);
  return w.data();
}

TEST_F(AllFormats, OneColourGivesIdenticalBitmapsInEveryFormat) {
  Picture flat = flat_picture(kW, kH, make_pixel(kRed, kGreen, kBlue));
  struct Made {
    const char* name;
    const PictureHandler* handler;
  };
  std::vector<Made> files = {{"one.pic", &pic_handler}, {"one25.pic", &pic25_handler}, {"one.rgb", &rgbppm_handler},
                             {"one.ppm", &rgbppm_handler}, {"one.bmp", &bmp_handler}};
  for (const Made& m : files) ASSERT_EQ(write_picture(path(m.name), flat, m.name == std::string("one25.pic") ? 4 : 0), 1) << m.name;
  std::string fff0 = fff0_file();
  write_bytes(path("one.fff"), std::vector<uint8_t>(fff0.begin(), fff0.end()));
  std::string x68 = x68_file();
  write_bytes(path("one.x68"), std::vector<uint8_t>(x68.begin(), x68.end()));
  files.push_back({"one.fff", &fff0_handler});
  files.push_back({"one.x68", &x68pic_handler});
  // The BMP file once more under a name that is not .bmp, through the handler table.
  ASSERT_EQ(std::rename(path("one.bmp").c_str(), path("one.bmq").c_str()), 0);
  files[4].name = "one.bmq";

  std::unique_ptr<owl::TDib> first;
  for (const Made& m : files) {
    SCOPED_TRACE(m.name);
    PictureFile* f = picture_open(path(m.name).c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->handler, m.handler);
    picture_close(f);
    std::unique_ptr<owl::TDib> dib(load_picture_dib(path(m.name).c_str()));
    ASSERT_NE(dib, nullptr);
    ASSERT_EQ(dib->BitsPixel(), 24);
    ASSERT_EQ(dib->Width(), kW);
    ASSERT_EQ(dib->Height(), kH);
    EXPECT_EQ(dib->PixelColor(kW - 1, kH - 1).rgbRed, kRed);
    EXPECT_EQ(dib->PixelColor(0, 0).rgbGreen, kGreen);
    if (!first) {
      first = std::move(dib);
      continue;
    }
    const auto* a = static_cast<const uint8_t*>(first->GetBits());
    const auto* b = static_cast<const uint8_t*>(dib->GetBits());
    EXPECT_TRUE(std::equal(a, a + first->SizeImage(), b));
  }
}

}  // namespace
}  // namespace picture
