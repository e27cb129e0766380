/*
 * Exercises the picture library through its loading, opening and creating calls, on small BMP
 * files saved in a scratch folder. When a file is loaded as a bitmap its name decides the route: a
 * .bmp name goes to the bitmap reader and keeps its depth, while another name goes to the handler
 * table, where a handler must accept the content, and comes out at 24 bits. The remaining tests
 * cover what opening refuses and how creating picks a handler from the extension.
 */
#include <gtest/gtest.h>

#include <memory>

#include "picture/bmp_format.h"
#include "picture/load_dib.h"
#include "picture/tests/picture_test_support.h"
#include "platform/owl/tests/bmp_builder.h"

namespace picture {
namespace {

using namespace picture_test;
using bmp_test::BmpLayout;
using bmp_test::make_bmp;

class PictureLibrary : public Scratch {};

// A 3 x 2 picture with rows listed top first and palette entries as 0xRRGGBB, so index 1 is red
// A0, green B0, blue C0.
BmpLayout eight_bit_bmp() {
  BmpLayout s;
  s.width = 3;
  s.height = 2;
  s.bits = 8;
  s.clr_used = 2;
  s.palette = {0x102030, 0xA0B0C0};
  s.rows = {{0, 1, 0}, {1, 1, 1}};
  return s;
}

TEST_F(PictureLibrary, BmpNamesGoToTheBitmapReaderAtTheirOwnDepth) {
  for (const char* name : {"A.bmp", "a.BmP"}) {
    write_bytes(path(name), make_bmp(eight_bit_bmp()));
    std::unique_ptr<owl::TDib> dib(load_picture_dib(path(name).c_str()));
    ASSERT_NE(dib, nullptr) << name;
    EXPECT_EQ(dib->BitsPixel(), 8) << name;
    EXPECT_EQ(dib->NumColors(), 2u);
  }
  // The bitmap reader takes files the handler table does not, and refuses the others.
  BmpLayout four = eight_bit_bmp();
  four.bits = 4;
  // The same picture at two pixels a byte, high half first: 0x01, 0x00 is 0, 1, 0 and an unused
  // half.
  four.rows = {{0x01, 0x00}, {0x11, 0x10}};
  write_bytes(path("four.BMP"), make_bmp(four));
  write_bytes(path("four.dat"), make_bmp(four));
  EXPECT_NE(std::unique_ptr<owl::TDib>(load_picture_dib(path("four.BMP").c_str())), nullptr);
  EXPECT_EQ(std::unique_ptr<owl::TDib>(load_picture_dib(path("four.dat").c_str())), nullptr);
  write_bytes(path("junk.bmp"), {'B', 'M', 1, 2});
  EXPECT_EQ(load_picture_dib(path("junk.bmp").c_str()), nullptr);
  EXPECT_EQ(load_picture_dib(path("missing.bmp").c_str()), nullptr);
}

TEST_F(PictureLibrary, OtherNamesBecome24BitBitmapsTopRowLast) {
  // An 8-bit BMP named .pic is found by the BMP handler and converted.
  write_bytes(path("a.pic"), make_bmp(eight_bit_bmp()));
  std::unique_ptr<owl::TDib> dib(load_picture_dib(path("a.pic").c_str()));
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->BitsPixel(), 24);
  EXPECT_FALSE(dib->IsTopDown());
  // Three pixels take 9 bytes, rounded up to a multiple of 4; the 3 padding bytes are compared too
  // and must be 0.
  ASSERT_EQ(dib->Stride(), 12u);
  auto* bits = static_cast<const uint8_t*>(dib->GetBits());
  // Stored row 1 is the picture's top row 0, 1, 0; stored row 0 is 1, 1, 1.
  const uint8_t expect[24] = {0xC0, 0xB0, 0xA0, 0xC0, 0xB0, 0xA0, 0xC0, 0xB0, 0xA0, 0, 0, 0,
                              0x30, 0x20, 0x10, 0xC0, 0xB0, 0xA0, 0x30, 0x20, 0x10, 0, 0, 0};
  EXPECT_TRUE(std::equal(expect, expect + 24, bits));

  Picture wide = varied_picture(255, 2);
  ASSERT_EQ(write_picture(path("w.bmp"), wide, 0), 1);
  // Writing needs the .bmp extension to find its handler, so the file is renamed afterwards to
  // send the load through the table.
  ASSERT_EQ(std::rename(path("w.bmp").c_str(), path("w.img").c_str()), 0);
  dib.reset(load_picture_dib(path("w.img").c_str()));
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->Stride(), 768u);
  EXPECT_EQ(dib->PixelColor(254, 0).rgbGreen, pixel_green(wide.at(254, 0)));
  EXPECT_EQ(dib->PixelColor(254, 1).rgbRed, pixel_red(wide.at(254, 1)));
}

TEST_F(PictureLibrary, OpenFindsNothingForUnknownOrMissingFiles) {
  write_bytes(path("text.txt"), {'h', 'e', 'l', 'l', 'o'});
  write_bytes(path("empty.bmp"), {});
  for (const char* name : {"text.txt", "empty.bmp", "missing.pic"})
    EXPECT_EQ(picture_open(path(name).c_str()), nullptr) << name;
  // Fills the whole path up to 128 characters; the scratch folder's own path must be shorter, or
  // the unsigned subtraction wraps.
  std::string long_name = path(std::string(128 - path("").size(), 'x'));
  write_bytes(long_name, make_bmp(eight_bit_bmp()));
  EXPECT_EQ(picture_open(long_name.c_str()), nullptr);  // 128 characters: more than the name holds
}

TEST_F(PictureLibrary, CreatePicksTheHandlerByExtension) {
  struct Case {
    const char* name;
    const PictureHandler* handler;
  };
  // The last dot starts the extension, case is ignored, and letters after "bmp" do not matter.
  for (const Case& c : {Case{"out.Bmp", &bmp_handler}, Case{"out.bmpx", &bmp_handler}, Case{"x.y.BMP", &bmp_handler},
                        Case{"out.b", nullptr}, Case{"out", nullptr}, Case{"out.", nullptr}}) {
    PictureFile* f = picture_create(path(c.name).c_str(), 4, 4, 0);
    EXPECT_EQ(f ? f->handler : nullptr, c.handler) << c.name;
    if (f) {
      EXPECT_EQ(f->subkind, 0);
      EXPECT_EQ(f->mode, 1);
      picture_close(f);
    } else {
      EXPECT_TRUE(e2e::exists(path(c.name))) << "the created file stays: " << c.name;
      // A refused extension leaves an empty file behind, so nothing is written before a handler is
      // found.
      EXPECT_TRUE(read_bytes(path(c.name)).empty());
    }
  }
  // 32768 is one more than a signed 16-bit size can hold; the extension is valid, so only the size
  // can cause the refusal.
  EXPECT_EQ(picture_create(path("big.bmp").c_str(), 32768, 1, 0), nullptr);
  EXPECT_EQ(picture_create(path("none.bmp").c_str(), 0, 1, 0), nullptr);
}

}  // namespace
}  // namespace picture
