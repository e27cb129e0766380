#include "picture/pic_format.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "picture/pic_header.h"
#include "picture/tests/bit_writer.h"
#include "picture/tests/picture_files.h"

namespace {

using format_test::Picture;
using format_test::pixel;

std::string header16(int w, int h) {
  return "image\r\nmod rln\r\npxn " + std::to_string(w) + " " + std::to_string(h) +
         "\r\ndst {\r\ncol 16\r\nlen 16\r\n}\r\n\x1A";
}

std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A PIC file of 16-bit records (colour word, run) with the data length they fill.
std::string pic16(int w, int h, const std::vector<std::pair<uint16_t, uint16_t>>& records) {
  std::string data;
  for (auto [c, n] : records) data += be32((uint32_t{c} << 16) | n);
  return header16(w, h) + be32(static_cast<uint32_t>(data.size())) + data;
}

class PicFormatTest : public format_test::ScratchFolder {};

constexpr uint16_t kC = 0xF800, kD = 0x003E;  // green 31, blue 31
constexpr uint32_t kCp = pixel(0, 255, 0), kDp = pixel(0, 0, 255);

TEST_F(PicFormatTest, RunsContinueAcrossRows) {
  Picture p;
  const picture::PictureHandler* handler;
  int subkind;
  ASSERT_TRUE(format_test::read_picture(write("r.pic", pic16(4, 2, {{kC, 6}, {kD, 0}, {kD, 2}})), p, &handler,
                                         &subkind));
  EXPECT_EQ(handler, &picture::pic_handler);
  EXPECT_EQ(subkind, picture::PIC_MOD_RLN);
  EXPECT_EQ(p.rows[0], (std::vector<uint32_t>{kCp, kCp, kCp, kCp}));
  EXPECT_EQ(p.rows[1], (std::vector<uint32_t>{kCp, kCp, kDp, kDp}));
  EXPECT_EQ(p.ok, (std::vector<bool>{true, true}));
}

TEST_F(PicFormatTest, RefusesFilesThatAreNotItsLayout) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"len before col", "image mod rln pxn 4 2 dst { len 16 col 16 }\x1A" + be32(0)},
      {"other widths", "image mod rln pxn 4 2 dst { col 16 len 8 }\x1A" + be32(0)},
      {"mod non", "image mod non pxn 4 2 dst { col 16 len 16 }\x1A" + be32(0)},
      {"no data length", "image mod rln pxn 4 2 dst { col 16 len 16 }\x1A\0\0"},
      {"width 0", pic16(0, 2, {{kC, 8}})},
      {"negative height", pic16(4, -2, {{kC, 8}})},
  };
  for (const auto& [what, data] : cases) {
    Picture p;
    EXPECT_FALSE(format_test::read_picture(write("bad.pic", data), p)) << what;
  }
}

TEST_F(PicFormatTest, RowsFailWhereTheDataEnds) {
  struct Case {
    const char* what;
    std::string data;
    std::vector<bool> ok;
  };
  std::string full = pic16(4, 3, {{kC, 6}, {kD, 6}});
  // Files made elsewhere may carry a wrong data length; the records are read all the same.
  std::string short_length = full;
  short_length[header16(4, 3).size() + 3] = 4;  // the data length claims one record
  std::string zero_length = full;
  zero_length[header16(4, 3).size() + 3] = 0;
  std::string zero_runs = pic16(4, 3, {{kC, 4}});
  for (int i = 0; i < 3000; ++i) zero_runs += be32(uint32_t{kD} << 16);
  const std::vector<Case> cases = {
      {"complete", full, {true, true, true}},
      {"last record cut", full.substr(0, full.size() - 1), {true, false, false}},
      {"data length shorter than the records", short_length, {true, true, true}},
      {"data length 0", zero_length, {true, true, true}},
      {"only runs of 0 after the first row", zero_runs, {true, false, false}},
  };
  for (const auto& c : cases) {
    Picture p;
    ASSERT_TRUE(format_test::read_picture(write("cut.pic", c.data), p)) << c.what;
    EXPECT_EQ(p.ok, c.ok) << c.what;
    for (const auto& row : p.rows)
      for (uint32_t px : row) EXPECT_NE(px, 0xDEADBEEFu) << c.what;
  }
}

// The data part of a written file: data length field and records.
std::string data_of(const std::string& file) { return file.substr(file.find('\x1A') + 1); }

TEST_F(PicFormatTest, WriterSplitsRunsAtTheirLimits) {
  // 70,000 equal pixels as 7,000 x 10: records (c, 65535) and (c, 4465), data length 8.
  std::vector<std::vector<uint32_t>> rows(10, std::vector<uint32_t>(7000, kCp));
  ASSERT_TRUE(format_test::write_picture(path("long.pic"), rows));
  std::string file = read(path("long.pic"));
  EXPECT_EQ(file.find('\x1A'), 118u);  // "pxn 7000 10" is as long as "pxn 256 240"
  EXPECT_EQ(data_of(file), be32(8) + be32(0xF800FFFF) + be32(0xF8001171));

  // 200 equal pixels in the 32-bit layout: runs 127 and 73.
  ASSERT_TRUE(format_test::write_picture(path("w25.pic"), {std::vector<uint32_t>(200, pixel(1, 2, 3, 0x80))},
                                          picture::kPic25Option));
  file = read(path("w25.pic"));
  EXPECT_NE(file.find("cst {\r\ngrn 8\r\nred 8\r\nblu 8\r\ntrp 1\r\n}\r\ndst {\r\ncol 25\r\nlen 7\r\n}"),
            std::string::npos);
  EXPECT_EQ(data_of(file), be32(8) + be32(0x020103FF) + be32(0x020103C9));
}

TEST_F(PicFormatTest, RoundTripsBothLayouts) {
  // Colours the 16-bit word holds exactly, with and without the transparent bit, in runs
  // of many lengths that cross rows and the 8,192-byte buffer.
  auto exact = [](uint32_t v) { return (v << 3) | (v >> 2); };
  std::vector<std::vector<uint32_t>> rows(40, std::vector<uint32_t>(301));
  uint32_t n = 0;
  for (auto& row : rows)
    for (auto& px : row) {
      uint32_t k = (n / (1 + n % 7)) % 64;
      ++n;
      px = pixel(exact(k % 32), exact((k * 5) % 32), exact((k * 11) % 32), k & 32 ? 0xFF : 0);
    }
  for (int option : {0, picture::kPic25Option}) {
    std::string name = path("rt" + std::to_string(option) + ".pic");
    ASSERT_TRUE(format_test::write_picture(name, rows, option)) << option;
    Picture back;
    const picture::PictureHandler* handler;
    ASSERT_TRUE(format_test::read_picture(name, back, &handler)) << option;
    EXPECT_EQ(handler, option ? &picture::pic25_handler : &picture::pic_handler);
    EXPECT_EQ(back.rows, rows) << option;
    EXPECT_EQ(back.ok, std::vector<bool>(40, true));
  }
  // The 32-bit layout keeps all 24 colour bits.
  std::vector<std::vector<uint32_t>> fine = {{pixel(1, 2, 3), pixel(254, 253, 252, 0xFF), pixel(1, 2, 3)}};
  ASSERT_TRUE(format_test::write_picture(path("fine.pic"), fine, picture::kPic25Option));
  Picture back;
  ASSERT_TRUE(format_test::read_picture(path("fine.pic"), back));
  EXPECT_EQ(back.rows, fine);
}

TEST_F(PicFormatTest, WriterReducesColoursRowByRow) {
  // Method 1 (ordered 2 x 2) on the value 104: levels 12 where t is 0 or 2 and 13 where
  // t is 4 or 6; the second row takes the matrix's second row.
  std::vector<std::vector<uint32_t>> rows(2, std::vector<uint32_t>(2, pixel(104, 104, 104, 0x33)));
  ASSERT_TRUE(format_test::write_picture(path("dith.pic"), rows, 1));
  Picture back;
  ASSERT_TRUE(format_test::read_picture(path("dith.pic"), back));
  const uint32_t l12 = pixel(99, 99, 99), l13 = pixel(107, 107, 107);
  EXPECT_EQ(back.rows[0], (std::vector<uint32_t>{l12, l13}));
  EXPECT_EQ(back.rows[1], (std::vector<uint32_t>{l13, l12}));
}

TEST_F(PicFormatTest, WriterReportsWriteErrors) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (int option : {0, picture::kPic25Option}) {
    std::string name = path("full" + std::to_string(option) + ".pic");
    ASSERT_EQ(symlink("/dev/full", name.c_str()), 0);
    std::vector<std::vector<uint32_t>> rows(3, std::vector<uint32_t>(16, kCp));
    EXPECT_FALSE(format_test::write_picture(name, rows, option)) << option;
  }
}

}  // namespace
