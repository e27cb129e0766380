/*
 * Exercises the handler for raw .rgb files, whose size comes from an .ipr side file, and for P6
 * .ppm files, both reading and writing. Most pixel data comes from one numbered pattern, so a test
 * can compute the word expected at a position and notice data that is shifted or lost at a buffer
 * refill. Files are made by hand or by the writer in a scratch folder and read back through the
 * format_test helpers. Those return false only when the open is refused; a row that fails later
 * shows up in Picture::ok instead.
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

// The fixture's write() returns the path of the file it made, so calls to it are nested straight
// into read_picture and refusal_of.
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
// The word that reading pixel i of pixels() must give. The masks repeat the wrap of the char casts
// there: pixel 200 has red 200, green 400 - 256 = 144 and blue 600 - 512 = 88. The mask byte is
// left out, as neither format stores one.
uint32_t pixel_at(size_t i) { return pixel(i & 0xFF, (2 * i) & 0xFF, (3 * i) & 0xFF); }

TEST_F(RgbPpmTest, RawRgbTakesItsSizeFromTheSideFile) {
  write("pic.IPR", "256 240 0 0\r\nignored second line\n");
  Picture p;
  // Both are filled in only when the open succeeds, so the check that reads them must come after
  // an ASSERT, not an EXPECT.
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
  EXPECT_EQ(p.rows[0][2], pixel_at(2));
  EXPECT_EQ(p.rows[239][255], pixel_at(256 * 240 - 1));
  EXPECT_EQ(p.ok, std::vector<bool>(240, true));
}

TEST_F(RgbPpmTest, SideFilesWithoutAUsableSizeAreRefused) {
  // In turn: two numbers where four are needed, a zero, a negative size, a width above 32767, a
  // fourth number too large for 32 bits, no numbers at all, and an empty file. The unused third
  // and fourth numbers must still be readable.
  const char* lines[] = {"256 240", "0 240 0 0", "256 -1 0 0", "32768 1 0 0", "1 2 3 99999999999", "a b c d", ""};
  write("p.rgb", pixels(64));
  for (const char* line : lines) {
    write("p.ipr", line);
    Picture p;
    EXPECT_FALSE(format_test::read_picture(path("p.rgb"), p)) << line;
  }
  // A row above 4,096 bytes is refused by the open.
  write("p.ipr", "1366 1 0 0");
  Picture p;
  EXPECT_FALSE(format_test::read_picture(path("p.rgb"), p));
  // 1,365 pixels take 4,095 bytes, the widest row that fits; one more takes 4,098. The lower-case
  // side file is found here, and the writer's upper-case .IPR is found in WritesAndReadsBack.
  write("p.ipr", "1365 1 0 0");
  write("p.rgb", pixels(1365));
  EXPECT_TRUE(format_test::read_picture(path("p.rgb"), p));
}

TEST_F(RgbPpmTest, RawRgbWithoutSideFileGoesToTheNextHandlers) {
  // Bytes that make a BMP file are taken by the BMP handler; those of a 32-bit-pixel
  // picture by that one.
  std::vector<std::vector<uint32_t>> rows = {{pixel(1, 2, 3), pixel(4, 5, 6)}};
  ASSERT_TRUE(format_test::write_picture(path("made.bmp"), rows));
  std::string fff0(1024, '\0');
  fff0.replace(0, 4, "\xFF\xFF\xFF\xF0");
  // Width and height are four digits each, so this is a 1 by 1 picture, and the four bytes added
  // after the 1,024-byte header are its one pixel: red, green, blue, mask.
  fff0.replace(20, 8, "00010001");
  fff0 += "\x11\x22\x33\x44";
  const std::pair<std::string, const picture::PictureHandler*> cases[] = {
      {read(path("made.bmp")), &picture::bmp_handler}, {fff0, &picture::fff0_handler}};
  for (const auto& [data, expected] : cases) {
    Picture p;
    const picture::PictureHandler* handler;
    ASSERT_TRUE(format_test::read_picture(write("lone.rgb", data), p, &handler));
    EXPECT_EQ(handler, expected);
  }
  // lone.rgb still holds the bytes of the last case in the loop, so the 32-bit-pixel file must
  // stay last in the list.
  Picture p;
  ASSERT_TRUE(format_test::read_picture(path("lone.rgb"), p));
  EXPECT_EQ(p.rows[0][0], pixel(0x11, 0x22, 0x33, 0x44));
  // The same bytes now change handler: with a side file the first three, FF FF FF, are pixel 0 and
  // no header is looked for.
  write("lone.ipr", "1 1 0 0");
  ASSERT_TRUE(format_test::read_picture(path("lone.rgb"), p));
  EXPECT_EQ(p.rows[0][0], pixel(0xFF, 0xFF, 0xFF));  // with its side file it is raw RGB again
}

TEST_F(RgbPpmTest, ReadsPpmHeaders) {
  struct Case {
    const char* what;
    std::string header;
    int width, height;  // 0: refused, for the reason given
    picture::FaultKind why = picture::FaultKind::None;
    long value = 0;
  };
  using picture::FaultKind;
  // 4294967300 is 2^32 + 4, which would pass as a width of 4 if the number wrapped in 32 bits. A
  // maximum of 400000 is reported as 65536, since the number read is capped there. In "height
  // missing" the comment swallows the rest of its line, so pixel bytes stand where the height
  // should be.
  const std::vector<Case> cases = {
      {"four lines with a comment", "P6\n# made by hand\n4 3\n255\n", 4, 3},
      {"comments and tabs anywhere", "P6#x\n\t4#y\n 3\r\n#z\n255 ", 4, 3},
      {"a comment right after the maximum ends with its line", "P6 4 3 255#c 1 2\n", 4, 3},
      {"or at a carriage return", "P6 4 3 255#c\r", 4, 3},
      {"a blank after the maximum is the one byte", "P6 4 3 255\n\n", 4, 3},
      {"no maximum", "P6 4 3", 0, 0, FaultKind::BadHeader},
      {"height missing", "P6 4 # 3 255\n", 0, 0, FaultKind::BadHeader},
      {"width 0", "P6 0 3 255\n", 0, 0, FaultKind::Size},
      {"height too large", "P6 4 40000 255\n", 0, 0, FaultKind::Size},
      {"a number that would wrap", "P6 4294967300 3 255\n", 0, 0, FaultKind::Size},
      {"maximum 0", "P6 4 3 0\n", 0, 0, FaultKind::PpmMaximum, 0},
      {"maximum 65536", "P6 4 3 65536\n", 0, 0, FaultKind::PpmMaximum, 65536},
      {"maximum 400000", "P6 4 3 400000\n", 0, 0, FaultKind::PpmMaximum, 65536},
  };
  for (const auto& c : cases) {
    Picture p;
    std::string name = write("h.ppm", c.header + pixels(12));
    bool opened = format_test::read_picture(name, p);
    EXPECT_EQ(opened, c.width != 0) << c.what;
    // An accepted header leaves the fault at kind None and value 0, which are the defaults of
    // Case, so one comparison serves both outcomes.
    EXPECT_EQ(format_test::refusal_of(name), (picture::PictureFault{c.why, c.value})) << c.what;
    if (!opened || !c.width) continue;
    EXPECT_EQ(p.width, c.width) << c.what;
    EXPECT_EQ(p.height, c.height) << c.what;
    // When the header text ends in two newlines, the second is already pixel data: it becomes the
    // first red, and the first two zero bytes of pixels() become green and blue.
    size_t skip = c.header.back() == '\n' && c.header.size() > 2 && c.header[c.header.size() - 2] == '\n' ? 1 : 0;
    EXPECT_EQ(p.rows[0][0], skip ? pixel('\n', 0, 0) : pixel_at(0)) << c.what;
  }
  // The first row must fit beside the header in the 4,096-byte buffer.
  Picture p;
  std::string h = "P6 1361 1 255\n";  // 14 bytes: 4,082 bytes are left, 1,360 pixels
  EXPECT_FALSE(format_test::read_picture(write("w.ppm", h + pixels(1361)), p));
  EXPECT_EQ(format_test::refusal_of(path("w.ppm")), (picture::PictureFault{picture::FaultKind::RowTooLong, 4083, 4082}));
  h = "P6 681 1 65535\n";  // two bytes a sample: 4,086 bytes, 4,081 left
  EXPECT_EQ(format_test::refusal_of(write("w.ppm", h + pixels(1362))),
            (picture::PictureFault{picture::FaultKind::RowTooLong, 4086, 4081}));
  // Again a 14-byte header, and 1360 * 3 = 4,080 bytes fit in the 4,082 that are left.
  h = "P6 1360 1 255\n";
  EXPECT_TRUE(format_test::read_picture(write("w.ppm", h + pixels(1360)), p));
  EXPECT_EQ(p.rows[0][1359], pixel_at(1359));
  // Not P6, or another extension: not this handler's.
  EXPECT_FALSE(format_test::read_picture(write("p3.ppm", "P3 1 1 255\n1 2 3\n"), p));
  EXPECT_FALSE(format_test::read_picture(write("x.pnm", "P6 1 1 255\n123"), p));
}

// Samples are scaled from 0..maximum to 0..255, to the nearest value with halves going
// up: one byte a sample up to a maximum of 255, two bytes (most significant first) above
// it. A sample above the maximum gives 255.
TEST_F(RgbPpmTest, MaximumValueScalesSamples) {
  struct Case {
    const char* max;
    std::string samples;  // two pixels
    uint32_t first, second;
  };
  using std::string_literals::operator""s;
  // The samples need the s suffix because they contain zero bytes, which would end a plain C
  // string. Halves go up: with maximum 256, sample 0x0080 is 128 * 255 / 256 = 127.5 and gives
  // 128. With 65535 the divisor is 257, so 0x0080 (0.498) gives 0 and 0x0081 (0.502) gives 1.
  const Case cases[] = {
      {"1", "\x00\x01\x01\x01\x00\x02"s, pixel(0, 255, 255), pixel(255, 0, 255)},
      {"15", "\x0F\x07\x08\x01\x00\x10"s, pixel(255, 119, 136), pixel(17, 0, 255)},
      {"255", "\x01\x02\x03\xFE\xFF\x00"s, pixel(1, 2, 3), pixel(254, 255, 0)},
      {"256", "\x01\x00\x00\x80\x00\x01\x01\x01\x00\x00\x00\xFF"s, pixel(255, 128, 1), pixel(255, 0, 254)},
      {"65535", "\xFF\xFF\x00\x00\x80\x00\x00\x80\x00\x81\x12\x34"s, pixel(255, 0, 128), pixel(0, 1, 18)},
  };
  for (const Case& c : cases) {
    Picture p;
    ASSERT_TRUE(format_test::read_picture(write("m.ppm", "P6 2 1 "s + c.max + "\n" + c.samples), p)) << c.max;
    EXPECT_EQ(p.ok, std::vector<bool>{true}) << c.max;
    EXPECT_EQ(p.rows[0], (std::vector<uint32_t>{c.first, c.second})) << c.max;
  }
  // 16-bit rows are read across refills of the buffer like 8-bit ones.
  std::string data;
  // 3,000 two-byte samples are exactly 500 * 2 pixels of three. The high byte repeats every 7
  // samples and the low one every 256, so reading from a wrong offset after a refill changes the
  // result.
  for (int i = 0; i < 600 * 5; ++i) data += std::string{char(i % 7), char(i % 256)};
  Picture p;
  ASSERT_TRUE(format_test::read_picture(write("r.ppm", "P6 500 2 65535\n" + data), p));
  EXPECT_EQ(p.ok, (std::vector<bool>{true, true}));
  // The last pixel is number 999, made of samples 2997 to 2999. Sample 2997 has high byte 1 and
  // low byte 181, so 437, which scales to 2. The expected values use ppm_scale itself, so this
  // checks the buffering; the table above checks the scaling.
  EXPECT_EQ(p.rows[1][499], pixel(picture::ppm_scale(2997 % 7 * 256 + 2997 % 256, 65535),
                                  picture::ppm_scale(2998 % 7 * 256 + 2998 % 256, 65535),
                                  picture::ppm_scale(2999 % 7 * 256 + 2999 % 256, 65535)));
}

TEST_F(RgbPpmTest, RowsFailWhereTheDataEnds) {
  // 1,000 pixels wide: the buffer holds 4 rows and refills behind what remains.
  std::string header = "P6 1000 7 255\n";
  // One pixel short: the last row has 2,997 of its 3,000 bytes.
  std::string name = write("cut.ppm", header + pixels(1000 * 7 - 1));
  Picture p;
  ASSERT_TRUE(format_test::read_picture(name, p));
  EXPECT_EQ(p.ok, (std::vector<bool>{true, true, true, true, true, true, false}));
  EXPECT_EQ(p.rows[5][999], pixel_at(5999));
  // A failed row comes back as all zeros, without the 999 pixels that were there. The helper fills
  // each row with 0xDEADBEEF beforehand, so the zeros must come from the reader.
  EXPECT_EQ(p.rows[6], std::vector<uint32_t>(1000, 0));
}

TEST_F(RgbPpmTest, WritesAndReadsBack) {
  std::vector<std::vector<uint32_t>> rows(240, std::vector<uint32_t>(256));
  // Odd pixels carry 0x5A in the mask byte. The files have no place for it, so the comparison
  // after reading back expects pixel_at(i) without it.
  for (size_t i = 0; i < 256 * 240; ++i) rows[i / 256][i % 256] = pixel_at(i) | (i & 1 ? 0x5A : 0);

  ASSERT_TRUE(format_test::write_picture(path("out.ppm"), rows, 7));
  std::string file = read(path("out.ppm"));
  EXPECT_EQ(file.substr(0, 15), "P6\n256 240\n255\n");
  EXPECT_EQ(file.size(), 15u + 184320u);
  EXPECT_EQ(file.substr(15), pixels(256 * 240));

  ASSERT_TRUE(format_test::write_picture(path("out.rgb"), rows));
  EXPECT_EQ(read(path("out.rgb")), pixels(256 * 240));
  EXPECT_EQ(read(path("out.IPR")), "256 240 0 0\n");

  for (const char* name : {"out.ppm", "out.rgb"}) {
    Picture back;
    ASSERT_TRUE(format_test::read_picture(path(name), back)) << name;
    for (size_t i = 0; i < 256 * 240; ++i) ASSERT_EQ(back.rows[i / 256][i % 256], pixel_at(i)) << name << i;
  }
}

TEST_F(RgbPpmTest, WriterReportsErrorsAndRefusesRowsItCannotHold) {
  std::vector<std::vector<uint32_t>> wide(1, std::vector<uint32_t>(1366));
  EXPECT_FALSE(format_test::write_picture(path("wide.ppm"), wide));
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // The links keep the extension that picks the writer, while every byte written to /dev/full
  // fails for lack of space. write_picture returns false whether the error appears at the create,
  // in a row or at the close, so the test does not depend on when buffered bytes are flushed.
  ASSERT_EQ(symlink("/dev/full", path("full.ppm").c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", path("full.rgb").c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", path("full.IPR").c_str()), 0);
  std::vector<std::vector<uint32_t>> rows(3, std::vector<uint32_t>(16));
  EXPECT_FALSE(format_test::write_picture(path("full.ppm"), rows));
  EXPECT_FALSE(format_test::write_picture(path("full.rgb"), rows));  // the side file fails the open
}

}  // namespace
