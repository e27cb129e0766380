/*
 * Checks the handler for raw RGB and P6 files by writing files byte by byte, reading them back as
 * pixel words, and comparing written files with the expected bytes. Raw RGB has no header, so its
 * size comes from a side file of the same base name, and without one the file is offered to other
 * handlers. Both kinds share one generated pixel pattern, whose value at any index can be computed
 * again to check a row. The size limits tested follow from a 4,096-byte buffer that has to hold a
 * row.
 */
#include "picture/rgb_ppm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "picture/tests/bit_writer.h"
#include "picture/tests/picture_files.h"

namespace {

using format_test::Picture;
using format_test::pixel;

class RgbPpmTest : public format_test::ScratchFolder {};

// Pixel bytes red, green, blue; pixel i of the data has red i, green 2i, blue 3i (mod 256).
std::string pixels(size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out.push_back(static_cast<char>(i));
    out.push_back(static_cast<char>(2 * i));
    out.push_back(static_cast<char>(3 * i));
  }
  return out;
}
// The word expected for pixel i of that data, with mask 0. The masks wrap as the char casts do: i
// = 200 gives 200, 144, 88.
uint32_t pixel_at(size_t i) { return pixel(i & 0xFF, (2 * i) & 0xFF, (3 * i) & 0xFF); }

TEST_F(RgbPpmTest, RawRgbTakesItsSizeFromTheSideFile) {
  // Only the first two numbers of the first line give the size. The side file is found with its
  // extension in capitals, as here, or in small letters, as in the next test.
  write("pic.IPR", "256 240 0 0\r\nignored second line\n");
  Picture p;
  const picture::PictureHandler* handler;
  int subkind;
  // The bytes begin "image", which the PIC probe reads past; the pixels still start at byte 0.
  std::string data = "image" + pixels(256 * 240).substr(5);
  ASSERT_TRUE(format_test::read_picture(write("pic.RGB", data), p, &handler, &subkind));
  EXPECT_EQ(handler, &picture::rgbppm_handler);
  EXPECT_EQ(subkind, 1);
  ASSERT_EQ(p.width, 256);
  ASSERT_EQ(p.height, 240);
  EXPECT_EQ(p.rows[0][0], pixel('i', 'm', 'a'));
  // "image" replaces bytes 0 to 4, which is pixel 0 and two bytes of pixel 1, so pixel 2 is the
  // first with its pattern intact.
  EXPECT_EQ(p.rows[0][2], pixel_at(2));
  EXPECT_EQ(p.rows[239][255], pixel_at(256 * 240 - 1));
  EXPECT_EQ(p.ok, std::vector<bool>(240, true));
}

TEST_F(RgbPpmTest, SideFilesWithoutAUsableSizeAreRefused) {
  // In turn: too few numbers, a zero, a negative, one past the signed 16-bit range, a fourth
  // number too large for 32 bits, no numbers, and an empty file.
  const char* lines[] = {"256 240", "0 240 0 0", "256 -1 0 0", "32768 1 0 0", "1 2 3 99999999999", "a b c d", ""};
  write("p.rgb", pixels(64));
  for (const char* line : lines) {
    write("p.ipr", line);
    Picture p;
    // read_picture is false only when the open refuses the file; rows that fail would still give
    // true.
    EXPECT_FALSE(format_test::read_picture(path("p.rgb"), p)) << line;
  }
  // A row above 4,096 bytes is refused by the open.
  write("p.ipr", "1366 1 0 0");
  Picture p;
  EXPECT_FALSE(format_test::read_picture(path("p.rgb"), p));
  // 1,365 pixels take 4,095 bytes and just fit, where 1,366 would take 4,098.
  write("p.ipr", "1365 1 0 0");
  write("p.rgb", pixels(1365));
  EXPECT_TRUE(format_test::read_picture(path("p.rgb"), p));
}

TEST_F(RgbPpmTest, RawRgbWithoutSideFileGoesToTheNextHandlers) {
  // Bytes that make a BMP file are taken by the BMP handler; those of a 32-bit-pixel
  // picture by that one.
  std::vector<std::vector<uint32_t>> rows = {{pixel(1, 2, 3), pixel(4, 5, 6)}};
  ASSERT_TRUE(format_test::write_picture(path("made.bmp"), rows));
  // The header takes 1,024 bytes, so the four bytes appended after it are the first pixel: red,
  // green, blue and mask.
  std::string fff0(1024, '\0');
  fff0.replace(0, 4, "\xFF\xFF\xFF\xF0");
  fff0.replace(20, 8, "00010001");
  fff0 += "\x11\x22\x33\x44";
  const std::pair<std::string, const picture::PictureHandler*> cases[] = {
      {read(path("made.bmp")), &picture::bmp_handler}, {fff0, &picture::fff0_handler}};
  // Both cases reuse one name, and the checks after the loop read what the last case left there,
  // so the order of the cases matters.
  for (const auto& [data, expected] : cases) {
    Picture p;
    const picture::PictureHandler* handler;
    ASSERT_TRUE(format_test::read_picture(write("lone.rgb", data), p, &handler));
    EXPECT_EQ(handler, expected);
  }
  Picture p;
  ASSERT_TRUE(format_test::read_picture(path("lone.rgb"), p));
  EXPECT_EQ(p.rows[0][0], pixel(0x11, 0x22, 0x33, 0x44));
  // The size now comes from here and the data starts at byte 0, so the first three header bytes,
  // all FF, become the pixel.
  write("lone.ipr", "1 1 0 0");
  ASSERT_TRUE(format_test::read_picture(path("lone.rgb"), p));
  EXPECT_EQ(p.rows[0][0], pixel(0xFF, 0xFF, 0xFF));  // with its side file it is raw RGB again
}

TEST_F(RgbPpmTest, ReadsPpmHeaders) {
  struct Case {
    const char* what;
    std::string header;
    int width, height;  // 0: refused
  };
  // Every header is followed by the same 12 pixels, enough for 4 x 3. The number that would wrap
  // is 2^32 + 4, so 32-bit arithmetic would turn it into a valid width of 4.
  const std::vector<Case> cases = {
      {"four lines with a comment", "P6\n# made by hand\n4 3\n255\n", 4, 3},
      {"comments and tabs anywhere", "P6#x\n\t4#y\n 3\r\n#z\n255 ", 4, 3},
      {"maximum 65535 still one byte per sample", "P6 4 3 65535\n", 4, 3},
      {"a blank after the maximum is the one byte", "P6 4 3 255\n\n", 4, 3},
      {"no maximum", "P6 4 3", 0, 0},
      {"height missing", "P6 4 # 3 255\n", 0, 0},
      {"width 0", "P6 0 3 255\n", 0, 0},
      {"height too large", "P6 4 40000 255\n", 0, 0},
      {"a number that would wrap", "P6 4294967300 3 255\n", 0, 0},
  };
  for (const auto& c : cases) {
    Picture p;
    std::string name = write("h.ppm", c.header + pixels(12));
    bool opened = format_test::read_picture(name, p);
    EXPECT_EQ(opened, c.width != 0) << c.what;
    if (!opened || !c.width) continue;
    EXPECT_EQ(p.width, c.width) << c.what;
    EXPECT_EQ(p.height, c.height) << c.what;
    // One byte is skipped after the maximum. When the header ends in two newlines the second is
    // already data: it becomes the first red, and the pattern's first two zeros become green and
    // blue.
    size_t skip = c.header.back() == '\n' && c.header.size() > 2 && c.header[c.header.size() - 2] == '\n' ? 1 : 0;
    EXPECT_EQ(p.rows[0][0], skip ? pixel('\n', 0, 0) : pixel_at(0)) << c.what;
  }
  // The first row must fit beside the header in the 4,096-byte buffer.
  Picture p;
  std::string h = "P6 1361 1 255\n";  // 14 bytes: 4,082 bytes are left, 1,360 pixels
  EXPECT_FALSE(format_test::read_picture(write("w.ppm", h + pixels(1361)), p));
  // The header is again 14 bytes, and 1,360 pixels take 4,080 of the 4,082 bytes left.
  h = "P6 1360 1 255\n";
  EXPECT_TRUE(format_test::read_picture(write("w.ppm", h + pixels(1360)), p));
  EXPECT_EQ(p.rows[0][1359], pixel_at(1359));
  // Not P6, or another extension: not this handler's.
  EXPECT_FALSE(format_test::read_picture(write("p3.ppm", "P3 1 1 255\n1 2 3\n"), p));
  EXPECT_FALSE(format_test::read_picture(write("x.pnm", "P6 1 1 255\n123"), p));
}

TEST_F(RgbPpmTest, RowsFailWhereTheDataEnds) {
  // 1,000 pixels wide: the buffer holds 4 rows and refills behind what remains.
  std::string header = "P6 1000 7 255\n";
  // One byte short: 20,999 of 21,000, so only the blue of the very last pixel is lacking.
  std::string name = write("cut.ppm", header + pixels(1000 * 7 - 1));
  Picture p;
  ASSERT_TRUE(format_test::read_picture(name, p));
  EXPECT_EQ(p.ok, (std::vector<bool>{true, true, true, true, true, true, false}));
  EXPECT_EQ(p.rows[5][999], pixel_at(5999));
  // The failed row comes back all zero, with neither the pixels that were present nor the
  // 0xDEADBEEF that read_picture fills in beforehand.
  EXPECT_EQ(p.rows[6], std::vector<uint32_t>(1000, 0));
}

TEST_F(RgbPpmTest, WritesAndReadsBack) {
  std::vector<std::vector<uint32_t>> rows(240, std::vector<uint32_t>(256));
  // Odd pixels carry a mask byte, which neither format stores; they must read back with mask 0.
  for (size_t i = 0; i < 256 * 240; ++i) rows[i / 256][i % 256] = pixel_at(i) | (i & 1 ? 0x5A : 0);

  // The option 7 must leave the file an ordinary P6 file.
  ASSERT_TRUE(format_test::write_picture(path("out.ppm"), rows, 7));
  std::string file = read(path("out.ppm"));
  EXPECT_EQ(file.substr(0, 15), "P6\n256 240\n255\n");
  EXPECT_EQ(file.size(), 15u + 184320u);
  EXPECT_EQ(file.substr(15), pixels(256 * 240));

  ASSERT_TRUE(format_test::write_picture(path("out.rgb"), rows));
  EXPECT_EQ(read(path("out.rgb")), pixels(256 * 240));
  // Writing the .rgb file also creates this side file, and the read below depends on it for the
  // size.
  EXPECT_EQ(read(path("out.IPR")), "256 240 0 0\n");

  for (const char* name : {"out.ppm", "out.rgb"}) {
    Picture back;
    ASSERT_TRUE(format_test::read_picture(path(name), back)) << name;
    for (size_t i = 0; i < 256 * 240; ++i) ASSERT_EQ(back.rows[i / 256][i % 256], pixel_at(i)) << name << i;
  }
}

TEST_F(RgbPpmTest, WriterReportsErrorsAndRefusesRowsItCannotHold) {
  // A row of 1,366 pixels needs 4,098 bytes, above the 4,096 limit. This check comes before the
  // skip, so it runs on every system.
  std::vector<std::vector<uint32_t>> wide(1, std::vector<uint32_t>(1366));
  EXPECT_FALSE(format_test::write_picture(path("wide.ppm"), wide));
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // Each write to /dev/full fails for lack of space. The links give it the extensions that the
  // handler is chosen by.
  ASSERT_EQ(symlink("/dev/full", path("full.ppm").c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", path("full.rgb").c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", path("full.IPR").c_str()), 0);
  std::vector<std::vector<uint32_t>> rows(3, std::vector<uint32_t>(16));
  // write_picture is false if the create, a row or the close fails, so the error may surface at
  // any of them.
  EXPECT_FALSE(format_test::write_picture(path("full.ppm"), rows));
  EXPECT_FALSE(format_test::write_picture(path("full.rgb"), rows));  // the side file fails the open
}

}  // namespace
