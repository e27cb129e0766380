/*
 * Checks the text header of PIC files and the conversions between their colour words and pixel
 * words. Header tests go through a real file, since the parser must also leave the file position
 * right after the 0x1A that ends the text. One test writes a header and parses its own output; the
 * others parse hand-made text to pin what is accepted, refused or dropped. The colour tests call
 * the conversions directly.
 */
#include "picture/pic_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/tests/bit_writer.h"

namespace {

using picture::PicHeader;
using format_test::pixel;

class PicHeaderTest : public format_test::ScratchFolder {
 protected:
  // Parses the header text; the result and what follows it in the file.
  int parse(const std::string& text, PicHeader& h, std::string* rest = nullptr) {
    // The text may contain NUL bytes, so it is passed as a string with its own length.
    FILE* f = std::fopen(write("h.pic", text).c_str(), "rb");
    int ok = picture::pic_parse_header(h, f);
    // Reading on from where the parser stopped shows exactly how much it consumed, so this has to
    // happen before the file is closed.
    if (rest) {
      rest->clear();
      int c;
      while ((c = std::fgetc(f)) != EOF) rest->push_back(static_cast<char>(c));
    }
    std::fclose(f);
    return ok;
  }
};

// Fields not set here keep the values a new PicHeader has: the written text shows pnt as 0 0, and
// each group stops after the pairs filled in below.
PicHeader written_header(int16_t w, int16_t h) {
  PicHeader p;
  p.mod = picture::PIC_MOD_RLN;
  p.pxn[0] = w;
  p.pxn[1] = h;
  p.pxs[0] = 4;
  p.pxs[1] = 3;
  p.frm = 1;
  // The order is that of the bits in the colour word, from the top: 5 green, 5 red, 5 blue and 1
  // transparent, 16 in all.
  const int16_t cst[] = {picture::PIC_GRN, picture::PIC_RED, picture::PIC_BLU, picture::PIC_TRP};
  for (int i = 0; i < 4; ++i) {
    p.cst_names[i] = cst[i];
    p.cst_widths[i] = i < 3 ? 5 : 1;
  }
  p.dst_names[0] = picture::PIC_COL;
  p.dst_widths[0] = 16;
  p.dst_names[1] = picture::PIC_LEN;
  p.dst_widths[1] = 16;
  return p;
}

TEST_F(PicHeaderTest, WritesTheHeaderTextAndReadsItBack) {
  std::string p = path("w.pic");
  FILE* f = std::fopen(p.c_str(), "wb");
  ASSERT_EQ(picture::pic_write_header(written_header(256, 240), f), 1);
  // -2 goes out as FF FF FF FE, high byte first, and stands in for the data that follows a header.
  EXPECT_TRUE(picture::pic_write_be32(f, -2));
  std::fclose(f);
  const std::string expected =
      "image\r\nmod rln\r\npxn 256 240\r\npxs 4 3\r\npnt 0 0\r\nfrm 1\r\n"
      "cst {\r\ngrn 5\r\nred 5\r\nblu 5\r\ntrp 1\r\n}\r\ndst {\r\ncol 16\r\nlen 16\r\n}\r\n\x1A";
  EXPECT_EQ(expected.size(), 119u);
  EXPECT_EQ(read(p), expected + "\xFF\xFF\xFF\xFE");

  PicHeader h;
  std::string rest;
  ASSERT_EQ(parse(read(p), h, &rest), 1);
  EXPECT_EQ(rest, "\xFF\xFF\xFF\xFE");  // the file is left right after 0x1A
  EXPECT_EQ(h.mod, picture::PIC_MOD_RLN);
  EXPECT_EQ(h.pxn[0], 256);
  EXPECT_EQ(h.pxn[1], 240);
  EXPECT_EQ(h.pxs[0], 4);
  EXPECT_EQ(h.frm, 1);
  EXPECT_EQ(h.cst_names[3], picture::PIC_TRP);
  EXPECT_EQ(h.cst_names[4], 0);
  EXPECT_EQ(h.dst_names[1], picture::PIC_LEN);
  EXPECT_EQ(h.dst_names[2], 0);
  // The widths of the cst group added up, 5 + 5 + 5 + 1, in bytes; data_bytes does the same for
  // dst, 16 + 16.
  EXPECT_EQ(h.colour_bytes, 2);  // 16 bits
  EXPECT_EQ(h.data_bytes, 4);    // 32 bits
}

TEST_F(PicHeaderTest, ParsesStatementsInAnyOrderAndRefusesBrokenHeaders) {
  struct Case {
    const char* what;
    std::string text;
    int result;
  };
  // The case with a NUL gives its length, 34, because a string built from the bare literal would
  // end at that NUL. The first case must stay first, as its fields are checked after the loop.
  const std::vector<Case> cases = {
      {"dst first, pxn last", "image dst{col 25 len 7}mod rln cst { grn 8 }pxn 640 -400\x1A", 1},
      {"tab, NUL and CR LF separate; brackets need no blanks", std::string("image\tmod\0rln\r\ndst{col 16 len 16}\x1A", 34), 1},
      {"a parenthesis is no statement", "image mod rln (pxn 4 4)\x1A", 0},
      {"capital IMAGE", "IMAGE mod rln\x1A", 0},
      {"ends before 0x1A", "image mod rln pxn 4 4", 0},
      {"unknown statement", "image size 4 4\x1A", 0},
      {"unknown mod word", "image mod xyz\x1A", 0},
      {"number missing", "image pxn 4\x1A", 0},
      {"group without brace", "image cst grn 5 }\x1A", 0},
      {"group with a foreign name", "image dst { col 16 pxn 4 }\x1A", 0},
      {"group never closed", "image dst { col 16\x1A", 0},
      {"only image", "image\x1A", 1},
  };
  for (const auto& c : cases) {
    PicHeader h;
    EXPECT_EQ(parse(c.text, h), c.result) << c.what;
  }
  PicHeader h;
  ASSERT_EQ(parse(cases[0].text, h), 1);
  EXPECT_EQ(h.pxn[0], 640);
  // The parser itself takes a negative size; refusing it is left to the code that opens the
  // picture.
  EXPECT_EQ(h.pxn[1], -400);
  EXPECT_EQ(h.dst_names[0], picture::PIC_COL);
  EXPECT_EQ(h.dst_widths[1], 7);
  // The only cst pair is 8 bits wide, so one byte; dst has 25 + 7 = 32 bits, so four.
  EXPECT_EQ(h.colour_bytes, 1);
  EXPECT_EQ(h.data_bytes, 4);
}

TEST_F(PicHeaderTest, GroupsDropMissingWidthsAndPairsBeyondTheirRoom) {
  PicHeader h;
  ASSERT_EQ(parse("image dst { col 16 len 16 plt 8 col 1 len }\x1A", h), 1);
  EXPECT_EQ(h.dst_names[2], picture::PIC_PLT);
  EXPECT_EQ(h.dst_names[3], 0);  // the fourth pair has no room; the last has no width
  std::string cst = "image cst {";
  for (int i = 0; i < 40; ++i) cst += " red 1";
  ASSERT_EQ(parse(cst + " }\x1A", h), 1);
  EXPECT_EQ(h.cst_names[30], picture::PIC_RED);
  // Of the 40 pairs 31 are kept, at 0 to 30, and the name after them is 0, which marks the end of
  // the list.
  EXPECT_EQ(h.cst_names[31], 0);
  // A token of 300 characters is kept to 255 and is no keyword.
  EXPECT_EQ(parse("image " + std::string(300, 'm') + "\x1A", h), 0);
}

TEST(PicColours, ConvertBetweenColourWordsAndPixelWords) {
  const struct {
    uint16_t word;
    uint32_t pixel;
  } to_pixel[] = {
      {0xFFFF, pixel(255, 255, 255, 0xFF)},
      {0x0001, pixel(0, 0, 0, 0xFF)},
      {0x8000, pixel(0, 132, 0)},       // green 16
      {0x0400, pixel(132, 0, 0)},       // red 16
      {0x003E, pixel(0, 0, 255)},       // blue 31
  };
  // Five bits widen to eight by repeating their top bits: 16 gives 128 + 4 = 132 and 31 gives 255,
  // so full colour stays full.
  for (const auto& c : to_pixel) EXPECT_EQ(picture::pic_color16_to_pixel(c.word), c.pixel) << c.word;
  // Each channel loses its low three bits: red 0x80 gives 16, green 0x40 gives 8, blue 0x20 gives
  // 4. The transparent bit is set for mask 251 but not for 250.
  EXPECT_EQ(picture::pic_pixel_to_color16(pixel(0x80, 0x40, 0x20, 251)), (8 << 11) | (16 << 6) | (4 << 1) | 1);
  EXPECT_EQ(picture::pic_pixel_to_color16(pixel(7, 255, 7, 250)), 31 << 11);
  // The low byte holds the transparent bit above seven run bits. Here it is 0xD5 and in the next
  // check 0x7F, so the run bits must not leak into the mask.
  EXPECT_EQ(picture::pic25_word_to_pixel(0x11223380u | 0x55u), pixel(0x22, 0x11, 0x33, 0xFF));
  EXPECT_EQ(picture::pic25_word_to_pixel(0x1122337Fu), pixel(0x22, 0x11, 0x33, 0));
  // This layout sets the transparent bit from mask 0x80 on, far lower than the 16-bit word does,
  // and leaves the run bits 0.
  EXPECT_EQ(picture::pic25_pixel_to_word(pixel(1, 2, 3, 0x80)), 0x02010380u);
  EXPECT_EQ(picture::pic25_pixel_to_word(pixel(1, 2, 3, 0x7F)), 0x02010300u);
}

}  // namespace
