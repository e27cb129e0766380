/*
 * Checks the picture library from outside: scratch files go in through load_picture_dib,
 * picture_open and picture_create, and the tests look at the handler chosen, the pixels and the
 * reported fault. load_picture_dib has two paths: a name ending in .bmp goes to the bitmap reader
 * and keeps its depth, while other names go through the handler table and come out as 24-bit
 * bitmaps. Several tests therefore store the same bytes under two names to compare the paths. Most
 * BMP input starts from one small layout that a test copies and then alters. Refusals are compared
 * as whole PictureFault values, so the kind and its numbers must both match.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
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

// The rows are listed top to bottom, so the picture's top row is 0, 1, 0, although the file stores
// the bottom row first. Palette words read as 0xRRGGBB: index 0 is 0x102030 and appears as the
// bytes 30 20 10 in a 24-bit blue, green, red row. Tests that depend on these pixels spell out the
// resulting bytes, so a change here must be carried there.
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
  // Mixed case in both names shows that the extension is matched whatever its case.
  for (const char* name : {"A.bmp", "a.BmP"}) {
    write_bytes(path(name), make_bmp(eight_bit_bmp()));
    std::unique_ptr<owl::TDib> dib(load_picture_dib(path(name).c_str()));
    ASSERT_NE(dib, nullptr) << name;
    EXPECT_EQ(dib->BitsPixel(), 8) << name;
    EXPECT_EQ(dib->NumColors(), 2u);
  }
  // The bitmap reader takes files the handler table does not, and refuses the others.
  BmpLayout four = eight_bit_bmp();
  // The same pixels as before, packed two to a byte with the left pixel in the high half: 0x01,
  // 0x00 is 0, 1, 0 and an unused last half.
  four.bits = 4;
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
  // Three pixels take 9 bytes, and each row is filled up to a multiple of 4, hence 12 and the
  // three zero bytes that end each expected row.
  ASSERT_EQ(dib->Stride(), 12u);
  auto* bits = static_cast<const uint8_t*>(dib->GetBits());
  // Stored row 1 is the picture's top row 0, 1, 0; stored row 0 is 1, 1, 1.
  const uint8_t expect[24] = {0xC0, 0xB0, 0xA0, 0xC0, 0xB0, 0xA0, 0xC0, 0xB0, 0xA0, 0, 0, 0,
                              0x30, 0x20, 0x10, 0xC0, 0xB0, 0xA0, 0x30, 0x20, 0x10, 0, 0, 0};
  EXPECT_TRUE(std::equal(expect, expect + 24, bits));

  Picture wide = varied_picture(255, 2);
  ASSERT_EQ(write_picture(path("w.bmp"), wide, 0), 1);
  // The writer is picked by extension, so the file has to be created as .bmp; the new name then
  // sends it through the handler table instead of the bitmap reader. Its rows of 255 * 3 = 765
  // bytes are padded to 768.
  ASSERT_EQ(std::rename(path("w.bmp").c_str(), path("w.img").c_str()), 0);
  dib.reset(load_picture_dib(path("w.img").c_str()));
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->Stride(), 768u);
  EXPECT_EQ(dib->PixelColor(254, 0).rgbGreen, pixel_green(wide.at(254, 0)));
  EXPECT_EQ(dib->PixelColor(254, 1).rgbRed, pixel_red(wide.at(254, 1)));
}

TEST_F(PictureLibrary, OpenFindsNothingForUnknownOrMissingFilesAndSaysWhy) {
  struct Case {
    const char* name;
    std::string bytes;
    PictureFault why;
  };
  std::string fff0(1024, '\0');
  // A 1,024-byte header with its size as two groups of four hex digits: 1001 is a width of 4,097
  // and 0001 a height of 1. At 4 bytes a pixel the row is one pixel over the limit.
  fff0.replace(0, 4, "\xFF\xFF\xFF\xF0");
  fff0.replace(20, 8, "10010001");
  // For the Netpbm files the fault's value is the digit after the P. A P6 file under a name other
  // than .ppm gets its own kind, PpmName, because there the name is what stops it.
  const Case cases[] = {
      {"text.txt", "hello", {FaultKind::UnknownFormat}},
      {"empty.bmp", "", {FaultKind::UnknownFormat}},
      {"ascii.ppm", "P3 1 1 255\n1 2 3\n", {FaultKind::NetpbmKind, 3}},
      {"grey.pgm", "P5 1 1 255\n\x07", {FaultKind::NetpbmKind, 5}},
      {"bits.pbm", "P4\n8 1\n\xAA", {FaultKind::NetpbmKind, 4}},
      {"any.pam", "P7\nWIDTH 1\n", {FaultKind::NetpbmKind, 7}},
      {"raw.pnm", "P6 1 1 255\n\x01\x02\x03", {FaultKind::PpmName, 6}},
      {"lone.rgb", "\x01\x02\x03", {FaultKind::RgbSideFile}},
      {"broken.pic", "image mod non pxn 1 1\x1A", {FaultKind::BadHeader}},
      {"x68.dat", "PIC/MM\x1A", {FaultKind::BadHeader}},
      {"wide.dat", fff0, {FaultKind::RowTooLong, 4 * 4097, 4 * 4096}},
  };
  for (const Case& c : cases) {
    write_bytes(path(c.name), std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    PictureFault why;
    EXPECT_EQ(picture_open(path(c.name).c_str(), &why), nullptr) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
  PictureFault why;
  EXPECT_EQ(picture_open(path("missing.pic").c_str(), &why), nullptr);
  EXPECT_EQ(why, PictureFault{FaultKind::CannotOpen});
  EXPECT_EQ(picture_open(dir.c_str(), &why), nullptr);  // a folder
  EXPECT_EQ(why, PictureFault{FaultKind::CannotOpen});
}

// A name is as long as the system takes: a picture in a folder of a long name opens and
// is created like any other.
TEST_F(PictureLibrary, NamesOfAnyLengthTheSystemTakes) {
  // Each part of the name stays below the usual limit of 255 bytes for one part, while the whole
  // path passes 400, so a fixed path buffer of 256 bytes would not hold it.
  const std::string folder = path(std::string(200, 'f'));
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string name = folder + "/" + std::string(200, 'p') + ".rgb";
  ASSERT_EQ(write_picture(name, varied_picture(3, 2), 0), 1);
  EXPECT_TRUE(e2e::exists(name.substr(0, name.size() - 3) + "IPR"));  // the side file beside it
  Picture back;
  ASSERT_TRUE(read_picture(name, back));
  EXPECT_EQ(back, varied_picture(3, 2));
  std::unique_ptr<owl::TDib> dib(load_picture_dib(name.c_str()));
  EXPECT_NE(dib, nullptr);
}

// What load_picture_dib reports: the bitmap class for names ending in ".BMP", else the
// handler and its subkind; and why a file is refused, also when a row fails.
TEST_F(PictureLibrary, LoadingReportsWhatReadTheFileOrWhyNot) {
  write_bytes(path("a.BMP"), make_bmp(eight_bit_bmp()));
  write_bytes(path("a.dat"), make_bmp(eight_bit_bmp()));
  // A bottom-up file ends with its top row, here 3 bytes padded to 4, so dropping 4 bytes removes
  // exactly that row and leaves the headers whole.
  BmpLayout cut = eight_bit_bmp();
  cut.drop_tail = 4;  // the top row is missing
  write_bytes(path("cut.dat"), make_bmp(cut));
  write_bytes(path("cut.bmp"), make_bmp(cut));
  BmpLayout rle = eight_bit_bmp();
  rle.compression = 1;
  write_bytes(path("rle.bmp"), make_bmp(rle));
  struct Case {
    const char* name;
    bool loads;
    const PictureHandler* handler;
    int16_t subkind;
    PictureFault why;
  };
  // A null handler stands for the bitmap reader, or for a file that was never opened. The cut file
  // shows how the paths differ: through the table it opens and then fails at a row, so handler and
  // subkind stay reported beside the fault, while the bitmap reader refuses it as truncated.
  const Case cases[] = {
      {"a.BMP", true, nullptr, 0, {}},
      {"a.dat", true, &bmp_handler, 1, {}},
      {"cut.dat", false, &bmp_handler, 1, {FaultKind::RowFailed, 1}},
      {"cut.bmp", false, nullptr, 0, {FaultKind::Truncated}},
      {"rle.bmp", false, nullptr, 0, {FaultKind::Compression, 1}},
      {"missing.bmp", false, nullptr, 0, {FaultKind::CannotOpen}},
  };
  for (const Case& c : cases) {
    LoadReport report;
    std::unique_ptr<owl::TDib> dib(load_picture_dib(path(c.name).c_str(), report));
    EXPECT_EQ(dib != nullptr, c.loads) << c.name;
    EXPECT_EQ(report.handler, c.handler) << c.name;
    EXPECT_EQ(report.subkind, c.subkind) << c.name;
    EXPECT_EQ(report.fault, c.why) << c.name;
  }
}

TEST_F(PictureLibrary, CreatePicksTheHandlerByExtension) {
  struct Case {
    const char* name;
    const PictureHandler* handler;
  };
  // The part after the last dot decides, and it has to begin with the writer's extension in any
  // case: bmpx is accepted, while b is too short to match.
  for (const Case& c : {Case{"out.Bmp", &bmp_handler}, Case{"out.bmpx", &bmp_handler}, Case{"x.y.BMP", &bmp_handler},
                        Case{"out.b", nullptr}, Case{"out", nullptr}, Case{"out.", nullptr}}) {
    PictureFault why;
    PictureFile* f = picture_create(path(c.name).c_str(), 4, 4, 0, &why);
    EXPECT_EQ(f ? f->handler : nullptr, c.handler) << c.name;
    EXPECT_EQ(why.kind, c.handler ? FaultKind::None : FaultKind::NoWriter) << c.name;
    if (f) {
      EXPECT_EQ(f->subkind, 0);
      EXPECT_EQ(f->mode, 1);
      picture_close(f);
    } else {
      EXPECT_FALSE(e2e::exists(path(c.name))) << "no file is left: " << c.name;
    }
  }
  EXPECT_EQ(picture_create(path("big.bmp").c_str(), 32768, 1, 0), nullptr);
  EXPECT_EQ(picture_create(path("none.bmp").c_str(), 0, 1, 0), nullptr);
  // Why a picture cannot be created: its size, a row its writer cannot hold, the folder.
  struct Refused {
    const char* name;
    int width, option;
    PictureFault why;
  };
  // The row sizes are in bytes as stored: 2000 * 3 = 6000 for PPM, 1366 * 3 = 4098 for raw RGB,
  // and the same 4098 padded to 4100 for BMP. Option 1 writes a BMP with one byte a pixel, so 4097
  // is padded to 4100.
  for (const Refused& c : {Refused{"none.bmp", 0, 0, {FaultKind::Size}},
                           Refused{"wide.ppm", 2000, 0, {FaultKind::RowTooLong, 6000, 4096}},
                           Refused{"wide.rgb", 1366, 0, {FaultKind::RowTooLong, 4098, 4096}},
                           Refused{"wide.bmp", 1366, 0, {FaultKind::RowTooLong, 4100, 4096}},
                           Refused{"wide8.bmp", 4097, 1, {FaultKind::RowTooLong, 4100, 4096}},
                           Refused{"nodir/a.bmp", 4, 0, {FaultKind::CannotCreate, ENOENT}}}) {
    PictureFault why;
    EXPECT_EQ(picture_create(path(c.name).c_str(), c.width, 1, c.option, &why), nullptr) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
}

}  // namespace
}  // namespace picture
