/*
 * Checks the reader for pictures with a 1024-byte header, hexadecimal sizes and four bytes per
 * pixel. The tests build files in memory, with pixels numbered so that a misplaced one shows,
 * write them to a scratch folder and read them back. Besides the pixels they pin when the reader
 * refills its buffer, which sizes it refuses and what a file that ends early yields.
 */
#include "picture/fff0_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/tests/bit_writer.h"
#include "picture/tests/picture_files.h"

namespace {

using format_test::Picture;
using format_test::pixel;

class Fff0Test : public format_test::ScratchFolder {};

// Spaces fill everything but the four leading bytes FF FF FF F0 and the two size fields, width at
// offset 20 and height at 24. Both sizes must be exactly four characters, or the replacement
// changes the header's length and shifts the pixels.
std::string header(const std::string& w, const std::string& h) {
  std::string out(1024, ' ');
  out.replace(0, 4, "\xFF\xFF\xFF\xF0");
  out.replace(20, 4, w);
  out.replace(24, 4, h);
  return out;
}

// Pixel i has red i, green i >> 8, blue 0x33 and mask i >> 16 (bytes red, green, blue, mask).
std::string pixels(size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += {static_cast<char>(i), static_cast<char>(i >> 8), '\x33', static_cast<char>(i >> 16)};
  return out;
}
// Must mirror the bytes that pixels() writes. The mask stays 0 below pixel 65,536, which no
// picture here reaches (256 x 240 is 61,440), so only the direct fff0_pixel check covers a mask
// that is not 0.
uint32_t pixel_at(size_t i) { return pixel(i & 0xFF, (i >> 8) & 0xFF, 0x33, (i >> 16) & 0xFF); }

TEST_F(Fff0Test, ReadsSizeAndPixels) {
  EXPECT_EQ(picture::fff0_read_hex4("0100"), 256);
  EXPECT_EQ(picture::fff0_read_hex4("00F0"), 240);
  EXPECT_EQ(picture::fff0_read_hex4("00f0"), 240);
  EXPECT_EQ(picture::fff0_read_hex4("0g0 "), 16 * 256);  // letters go on past f; others are 0
  // The sum is 152,915, which wraps to 21,843 in 16 bits.
  EXPECT_EQ(picture::fff0_read_hex4("zzzz"), (35 * 4096 + 35 * 256 + 35 * 16 + 35) & 0xFFFF);
  EXPECT_EQ(picture::fff0_pixel(0x11223344), pixel(0x11, 0x22, 0x33, 0x44));

  Picture p;
  const picture::PictureHandler* handler;
  int subkind;
  ASSERT_TRUE(format_test::read_picture(write("a.dat", header("0100", "00f0") + pixels(256 * 240)), p, &handler,
                                         &subkind));
  EXPECT_EQ(handler, &picture::fff0_handler);
  EXPECT_EQ(subkind, 1);
  ASSERT_EQ(p.width, 256);
  ASSERT_EQ(p.height, 240);
  for (size_t i = 0; i < 256 * 240; ++i) ASSERT_EQ(p.rows[i / 256][i % 256], pixel_at(i)) << i;
  EXPECT_EQ(p.ok, std::vector<bool>(240, true));
}

TEST_F(Fff0Test, RefillsTheBufferBehindWhatRemains) {
  struct Case {
    int width;
    int rows_before;   // rows read when the refill happens
    long position;     // file position right after it
  };
  // 256 wide: 16 rows, then a whole new buffer. 300 wide: after 13 rows 196 pixels
  // remain and 3,900 pixels (15,600 bytes) are read behind them.
  for (const Case& c : {Case{256, 16, 1024 + 2 * 16384}, Case{300, 13, 1024 + 16384 + 15600}}) {
    int height = 40;
    char w[5];
    std::snprintf(w, sizeof w, "%04X", c.width);
    std::string name = write("r.dat", header(w, "0028") + pixels(static_cast<size_t>(c.width) * height));
    picture::PictureFile* p = picture::picture_open(name.c_str());
    ASSERT_NE(p, nullptr);
    auto* state = static_cast<picture::Fff0State*>(p->state);
    std::vector<uint32_t> row(c.width);
    for (int y = 0; y < height; ++y) {
      ASSERT_EQ(picture::picture_read_row(p, row.data()), 1) << y;
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(row[x], pixel_at(static_cast<size_t>(y) * c.width + x)) << y;
      // The refill belongs to the read that leaves less than one row. At 256 wide, 15 rows leave
      // exactly one row of the 4,096 buffered pixels, so the position has not moved yet; the 16th
      // empties the buffer and reads on.
      if (y + 1 == c.rows_before - 1) {
        EXPECT_EQ(std::ftell(state->file), 1024 + 16384) << c.width;
      } else if (y + 1 == c.rows_before) {
        EXPECT_EQ(std::ftell(state->file), c.position) << c.width;
      }
    }
    picture::picture_close(p);
  }
}

TEST_F(Fff0Test, RefusesSizesItCannotHoldAndFailsRowsPastTheData) {
  const std::vector<std::pair<std::string, std::string>> sizes = {
      {"0000", "0001"}, {"0001", "0000"}, {"1001", "0001"}, {"FFFF", "0001"}, {"0001", "8000"}};
  // A side of 0, a width of 4,097 and a height of 32,768 are refused. Width 4,096, accepted below,
  // fills the 16,384-byte buffer with a single row.
  for (const auto& [w, h] : sizes) {
    Picture p;
    EXPECT_FALSE(format_test::read_picture(write("s.dat", header(w, h) + pixels(16)), p)) << w << " " << h;
  }
  Picture p;
  EXPECT_FALSE(format_test::read_picture(write("short.dat", header("0001", "0001").substr(0, 1000)), p));
  EXPECT_TRUE(format_test::read_picture(write("max.dat", header("1000", "0001") + pixels(4096)), p));

  // Ten pixels fill three rows of 3 and leave one over; the last row fails as a whole and that
  // pixel does not appear in it.
  ASSERT_TRUE(format_test::read_picture(write("cut.dat", header("0003", "0004") + pixels(10)), p));
  EXPECT_EQ(p.ok, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(p.rows[3], std::vector<uint32_t>(3, 0));
}

}  // namespace
