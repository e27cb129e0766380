#include "picture/bmp_format.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <memory>

#include "picture/load_dib.h"
#include "picture/tests/picture_test_support.h"
#include "platform/owl/tests/bmp_builder.h"

namespace picture {
namespace {

using namespace picture_test;
using bmp_test::BmpLayout;
using bmp_test::make_bmp;

class BmpHandler : public Scratch {};

// A 24-bit BMP whose image row y is filled with (red y, green 255 - y, blue x).
BmpLayout numbered_rows(int width, int height) {
  return bmp_test::bgr_layout(width, height, [](int x, int y) {
    return std::array<uint8_t, 3>{uint8_t(x), uint8_t(255 - y), uint8_t(y)};
  });
}

bool is_numbered(const Picture& p) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.at(x, y) != make_pixel(uint8_t(y), uint8_t(255 - y), uint8_t(x))) return false;
  return true;
}

TEST_F(BmpHandler, WrittenHeadersHoldTheirSizes) {
  struct Case {
    int option;
    uint32_t file_size, image_size, offset;
    uint16_t bits;
  };
  for (const Case& c : {Case{0, 184374, 184320, 54, 24}, Case{1, 62518, 61440, 1078, 8}}) {
    std::string name = path("h.bmp");
    ASSERT_EQ(write_picture(name, flat_picture(256, 240, make_pixel(0, 0, 0)), c.option), 1);
    auto b = read_bytes(name);
    ASSERT_EQ(b.size(), c.file_size);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32le_at(b, 2), c.file_size);
    EXPECT_EQ(u32le_at(b, 6), 0u);
    EXPECT_EQ(u32le_at(b, 10), c.offset);
    EXPECT_EQ(u32le_at(b, 14), 40u);
    EXPECT_EQ(u32le_at(b, 18), 256u);
    EXPECT_EQ(u32le_at(b, 22), 240u);
    EXPECT_EQ(b[26] | (b[27] << 8), 1);
    EXPECT_EQ(b[28] | (b[29] << 8), c.bits);
    EXPECT_EQ(u32le_at(b, 30), 0u);
    EXPECT_EQ(u32le_at(b, 34), c.image_size);
    EXPECT_EQ(u32le_at(b, 38), 3937u);
    EXPECT_EQ(u32le_at(b, 42), 3937u);
    EXPECT_EQ(u32le_at(b, 46), 0u);
    EXPECT_EQ(u32le_at(b, 50), 0u);
  }
}

// Heights that fill whole blocks, leave a partial last block, and fit in one block; widths
// with and without padding.
TEST_F(BmpHandler, ReadsRowsTopFirstAcrossBlocks) {
  for (auto [w, h] : {std::pair{256, 240}, {255, 7}, {3, 1}, {1365, 3}}) {
    write_bytes(path("n.dat"), make_bmp(numbered_rows(w, h)));
    Picture p;
    const PictureHandler* handler = nullptr;
    int16_t subkind = -1;
    ASSERT_TRUE(read_picture(path("n.dat"), p, &handler, &subkind)) << w << "x" << h;
    EXPECT_EQ(handler, &bmp_handler);
    EXPECT_EQ(subkind, 0);
    EXPECT_EQ(p.width, w);
    EXPECT_EQ(p.height, h);
    EXPECT_TRUE(is_numbered(p)) << w << "x" << h;
  }
}

TEST_F(BmpHandler, BlockOrderOfASevenRowPicture) {
  // 256 wide: stride 768, 5 cache rows; the first block is file rows 2..6, the second
  // holds picture rows 5 and 6 from file rows 1 and 0, its slot starting at 1.
  write_bytes(path("n.dat"), make_bmp(numbered_rows(256, 7)));
  PictureFile* f = picture_open(path("n.dat").c_str());
  ASSERT_NE(f, nullptr);
  auto* s = static_cast<BmpState*>(f->state);
  EXPECT_EQ(s->stride, 768);
  EXPECT_EQ(s->cache_rows, 5);
  std::vector<uint32_t> row(256);
  const int slot_used[7] = {4, 3, 2, 1, 0, 1, 0};
  for (int y = 0; y < 7; ++y) {
    ASSERT_EQ(picture_read_row(f, row.data()), 1);
    EXPECT_EQ(pixel_red(row[0]), y);
    // The slot left is the one below the row just read (or the top of a new block).
    EXPECT_EQ(s->slot, slot_used[y] == 0 ? 4 : slot_used[y] - 1) << y;
  }
  EXPECT_EQ(picture_read_row(f, row.data()), 0);  // no eighth row
  picture_close(f);
}

TEST_F(BmpHandler, EightBitFilesReadThroughTheirPalette) {
  BmpLayout s;
  s.width = 250;  // stride 252, 16 cache rows
  s.height = 20;
  s.bits = 8;
  for (int i = 0; i < 256; ++i) s.palette.push_back(uint32_t(i) << 16 | uint32_t(255 - i) << 8 | 7);
  for (int y = 0; y < 20; ++y) s.rows.push_back(std::vector<uint8_t>(250, uint8_t(y * 10)));
  write_bytes(path("p.dat"), make_bmp(s));
  Picture p;
  int16_t subkind = -1;
  ASSERT_TRUE(read_picture(path("p.dat"), p, nullptr, &subkind));
  EXPECT_EQ(subkind, 1);
  for (int y = 0; y < 20; ++y) EXPECT_EQ(p.at(249, y), make_pixel(uint8_t(y * 10), uint8_t(255 - y * 10), 7)) << y;
}

TEST_F(BmpHandler, SmallPaletteAtTheEndOfAShortFileStillLoads) {
  // Two palette entries and 4 pixel bytes: the 1,024 palette bytes run past the file's end.
  BmpLayout s;
  s.width = 2;
  s.height = 1;
  s.bits = 8;
  s.clr_used = 2;
  s.palette = {0x0000FF, 0xFF0000};
  s.rows = {{1, 0}};
  write_bytes(path("s.dat"), make_bmp(s));
  Picture p;
  ASSERT_TRUE(read_picture(path("s.dat"), p));
  EXPECT_EQ(p.at(0, 0), make_pixel(255, 0, 0));
  EXPECT_EQ(p.at(1, 0), make_pixel(0, 0, 255));
}

TEST_F(BmpHandler, TopDownFileReadsTopRowFirst) {
  BmpLayout s = numbered_rows(300, 9);  // stride 900, 4 cache rows
  s.height = -9;
  write_bytes(path("t.dat"), make_bmp(s));
  Picture p;
  ASSERT_TRUE(read_picture(path("t.dat"), p));
  EXPECT_EQ(p.height, 9);
  EXPECT_TRUE(is_numbered(p));
}

TEST_F(BmpHandler, OpenRefusesWhatItDoesNotReadAndSaysWhy) {
  struct Case {
    const char* what;
    BmpLayout layout;
    PictureFault why;
  };
  auto base = [] { return numbered_rows(2, 2); };
  std::vector<Case> cases;
  for (uint16_t bits : {1, 4, 16, 32}) {
    Case c{"bits", base(), {FaultKind::Depth, bits}};
    c.layout.bits = bits;
    cases.push_back(c);
  }
  { Case c{"RLE", base(), {FaultKind::Compression, 1}}; c.layout.compression = 1; cases.push_back(c); }
  { Case c{"core header", base(), {FaultKind::HeaderSize, 12}}; c.layout.info_size = 12; cases.push_back(c); }
  { Case c{"width 0", base(), {FaultKind::Size}}; c.layout.width = 0; c.layout.rows.clear(); cases.push_back(c); }
  { Case c{"height 0", base(), {FaultKind::Size}}; c.layout.height = 0; c.layout.rows.clear(); cases.push_back(c); }
  { Case c{"width 32768", base(), {FaultKind::Size}}; c.layout.width = 32768; c.layout.bits = 8; c.layout.rows.clear(); cases.push_back(c); }
  { Case c{"height -32768", base(), {FaultKind::Size}}; c.layout.height = -32768; c.layout.rows.clear(); cases.push_back(c); }
  { Case c{"stride 4100", numbered_rows(1366, 1), {FaultKind::RowTooLong, 4100, 4096}}; cases.push_back(c); }
  { Case c{"8-bit stride 4100", base(), {FaultKind::RowTooLong, 4100, 4096}}; c.layout.bits = 8; c.layout.width = 4097; c.layout.rows.clear(); cases.push_back(c); }
  { Case c{"headers cut off", base(), {FaultKind::Truncated}}; c.layout.drop_tail = 60; cases.push_back(c); }
  for (const Case& c : cases) {
    write_bytes(path("bad.dat"), make_bmp(c.layout));
    PictureFault why;
    EXPECT_EQ(picture_open(path("bad.dat").c_str(), &why), nullptr) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
  }
  // An info header size that would wrap the offset behind it runs past the end of the file.
  std::vector<uint8_t> far = make_bmp(base());
  far[14] = far[15] = far[16] = far[17] = 0xFF;
  write_bytes(path("far.dat"), far);
  PictureFault why;
  EXPECT_EQ(picture_open(path("far.dat").c_str(), &why), nullptr);
  EXPECT_EQ(why, PictureFault{FaultKind::Truncated});
}

TEST_F(BmpHandler, DataEndingBeforeTheLastPixelFailsTheRowPaddingDoesNot) {
  // 2 x 3 picture, stride 8: the file's last stored row is the picture's top row.
  for (auto [cut, loads] : {std::pair{size_t{2}, true}, {size_t{3}, false}, {size_t{20}, false}}) {
    BmpLayout s = numbered_rows(2, 3);
    s.drop_tail = cut;
    write_bytes(path("cut.pic"), make_bmp(s));
    Picture p;
    EXPECT_EQ(read_picture(path("cut.pic"), p), loads) << cut;
    std::unique_ptr<owl::TDib> dib(load_picture_dib(path("cut.pic").c_str()));
    EXPECT_EQ(dib != nullptr, loads) << cut;
  }
}

TEST_F(BmpHandler, EveryNonzeroOptionWritesEightBits) {
  // The option is an int while subkind holds 16 bits: 65,536 must not become 24 bits.
  for (auto [option, bits] : {std::pair{0, 24}, {1, 8}, {-1, 8}, {5, 8}, {65536, 8}, {-65536, 8}, {0x10001, 8}}) {
    std::string name = path("o.bmp");
    PictureFile* f = picture_create(name.c_str(), 2, 1, option);
    ASSERT_NE(f, nullptr) << option;
    EXPECT_EQ(f->subkind != 0, bits == 8) << option;
    std::vector<uint32_t> row(2, make_pixel(255, 255, 255));
    EXPECT_EQ(picture_write_row(f, row.data()), 1);
    EXPECT_EQ(picture_close(f), 1);
    EXPECT_EQ(read_bytes(name).at(28), bits) << option;
  }
}

TEST_F(BmpHandler, RowsAfterAFailedBlockReadFailToo) {
  // 8 bits, 2,047 wide (stride 2,048, 2 cache rows), 3 rows top-down, read from memory:
  // the file ends inside the first block's padding, so the second block's seek lies past
  // its end and fails. Asking for that row again must not return an empty cache row.
  BmpLayout s;
  s.width = 2047;
  s.height = -3;
  s.bits = 8;
  s.palette.assign(256, 0x00102030);
  s.rows.assign(3, std::vector<uint8_t>(2047, 7));
  s.drop_tail = 2048 + 1;
  std::vector<uint8_t> bytes = make_bmp(s);
  FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
  ASSERT_NE(file, nullptr);
  PictureFile picture;
  ASSERT_TRUE(bmp_probe(&picture, file, bytes.data()));
  ASSERT_TRUE(bmp_open(&picture, file, 0));
  std::vector<uint32_t> row(2047);
  EXPECT_EQ(bmp_read_row(&picture, row.data()), 1);
  EXPECT_EQ(bmp_read_row(&picture, row.data()), 1);
  EXPECT_EQ(row[0], make_pixel(0x10, 0x20, 0x30));
  EXPECT_EQ(bmp_read_row(&picture, row.data()), 0);
  EXPECT_EQ(bmp_read_row(&picture, row.data()), 0);
  bmp_close(&picture);
}

TEST_F(BmpHandler, RoundTripsAtBothDepths) {
  Picture in = varied_picture(255, 13);
  ASSERT_EQ(write_picture(path("rt.bmp"), in, 0), 1);
  Picture out;
  ASSERT_TRUE(read_picture(path("rt.bmp"), out));
  EXPECT_EQ(out, in);
  EXPECT_EQ(read_bytes(path("rt.bmp")).size(), 54u + 768u * 13);

  // 8 bits through the 6-level reducer: inputs 0, 64, 96, ... 192 leave no error behind and
  // come back as 0, 51, 102, ... 255.
  Picture levels{6, 21, {}}, expect{6, 21, {}};
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 6; ++x) {
      auto in_level = [](int i) { return uint8_t(i == 0 ? 0 : 32 + 32 * i); };
      levels.pixels.push_back(make_pixel(in_level(x), in_level(y % 6), 192));
      expect.pixels.push_back(make_pixel(uint8_t(51 * x), uint8_t(51 * (y % 6)), 255));
    }
  ASSERT_EQ(write_picture(path("rt8.BMP"), levels, 1), 1);
  int16_t subkind = -1;
  ASSERT_TRUE(read_picture(path("rt8.BMP"), out, nullptr, &subkind));
  EXPECT_EQ(subkind, 1);
  EXPECT_EQ(out, expect);
}

TEST_F(BmpHandler, EightBitPaletteListsColoursByFirstAppearance) {
  Picture p{3, 2, {make_pixel(255, 255, 255), make_pixel(0, 0, 0), make_pixel(255, 255, 255),
                   make_pixel(255, 0, 0), make_pixel(0, 0, 0), make_pixel(255, 0, 0)}};
  ASSERT_EQ(write_picture(path("pal.bmp"), p, 1), 1);
  auto b = read_bytes(path("pal.bmp"));
  ASSERT_EQ(b.size(), 1078u + 4 * 2);
  const uint8_t expect_palette[12] = {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0};
  EXPECT_TRUE(std::equal(expect_palette, expect_palette + 12, b.begin() + 54));
  for (size_t i = 54 + 12; i < 1078; ++i) ASSERT_EQ(b[i], 0) << i;
  // Bottom row stored first: indices 2 1 2, then the top row 0 1 0.
  const uint8_t expect_pixels[8] = {2, 1, 2, 0, 0, 1, 0, 0};
  EXPECT_TRUE(std::equal(expect_pixels, expect_pixels + 8, b.begin() + 1078));
}

TEST_F(BmpHandler, PartialLastBlockIsWrittenAtTheStartOfTheData) {
  // 256 x 7: the first block of five rows goes to file rows 2..6, the last two rows to 1..0.
  Picture in = varied_picture(256, 7);
  ASSERT_EQ(write_picture(path("b7.bmp"), in, 0), 1);
  auto b = read_bytes(path("b7.bmp"));
  ASSERT_EQ(b.size(), 54u + 768 * 7);
  for (int y = 0; y < 7; ++y) {
    size_t at = 54 + size_t(6 - y) * 768;
    EXPECT_EQ(b[at], pixel_blue(in.at(0, y)));
    EXPECT_EQ(b[at + 1], pixel_green(in.at(0, y)));
    EXPECT_EQ(b[at + 2], pixel_red(in.at(0, y)));
  }
}

TEST_F(BmpHandler, WriteErrorsFailTheWrite) {
  // The handler over a stream whose writes fail (a picture file is never created on a
  // device: the library refuses such an output).
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const Picture in = varied_picture(256, 240);
  for (int option : {0, 1}) {
    FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    PictureFile f;
    f.mode = 1;
    f.width = int16_t(in.width);
    f.height = int16_t(in.height);
    ASSERT_EQ(bmp_handler.open(&f, full, option), 1) << option;
    bool rows_ok = true;
    for (int y = 0; y < in.height; ++y) rows_ok = bmp_handler.write_row(&f, &in.pixels[size_t(y) * 256]) && rows_ok;
    EXPECT_EQ(bmp_handler.close(&f) && rows_ok, false) << option;
  }
}

}  // namespace
}  // namespace picture
