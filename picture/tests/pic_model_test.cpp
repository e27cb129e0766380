// The PIC handlers against the format's byte layout, built and taken apart here: files
// made by hand (header statements in random order and spacing, random records whose runs
// cross rows) must read as their runs expand, and written files must hold the header
// text and the run records that a run-length model of the pixels gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "picture/tests/bit_writer.h"
#include "picture/tests/picture_files.h"

namespace {

using format_test::Picture;

std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
uint32_t get_be32(const std::string& s, size_t at) {
  return (uint32_t{static_cast<uint8_t>(s[at])} << 24) | (uint32_t{static_cast<uint8_t>(s[at + 1])} << 16) |
         (uint32_t{static_cast<uint8_t>(s[at + 2])} << 8) | uint32_t{static_cast<uint8_t>(s[at + 3])};
}

uint32_t widen5(uint32_t v) { return (v << 3) | (v >> 2); }

// A record's colour as a pixel word, for both layouts (wide: 32-bit records).
uint32_t record_pixel(uint32_t record, bool wide) {
  if (wide) return (record & 0xFFFFFF00u) | ((record & 0x80u) ? 0xFFu : 0u);
  uint32_t c = record >> 16;
  return (widen5((c >> 11) & 31) << 24) | (widen5((c >> 6) & 31) << 16) | (widen5((c >> 1) & 31) << 8) |
         ((c & 1) ? 0xFFu : 0u);
}
uint32_t record_run(uint32_t record, bool wide) { return wide ? record & 0x7Fu : record & 0xFFFFu; }

class PicModelTest : public format_test::ScratchFolder {};

// A header in any statement order, with random spacing and brackets against their words.
std::string random_header(std::mt19937& rng, int w, int h, bool wide) {
  const std::string seps[] = {" ", "\r\n", "\t", "\n  ", std::string(1, '\0')};
  auto sep = [&] { return seps[rng() % std::size(seps)]; };
  auto tight = [&](const std::string& bracket) { return rng() % 2 ? bracket : sep() + bracket + sep(); };
  std::vector<std::string> statements = {
      "mod" + sep() + "rln",
      "pxn" + sep() + std::to_string(w) + sep() + std::to_string(h),
      "dst" + tight("{") + (wide ? "col" + sep() + "25" + sep() + "len" + sep() + "7" : "col" + sep() + "16" + sep() + "len" + sep() + "16") + tight("}"),
  };
  if (rng() % 2) statements.push_back("pxs" + sep() + "4" + sep() + "3");
  if (rng() % 2) statements.push_back("pnt" + sep() + "-7" + sep() + "+9");
  if (rng() % 2) statements.push_back("frm" + sep() + "1");
  if (rng() % 2) statements.push_back("cst" + tight("{") + "grn 8 red 8 blu 8 msk 1 opt 3" + tight("}"));
  std::shuffle(statements.begin(), statements.end(), rng);
  std::string out = "image";
  for (const auto& s : statements) out += sep() + s;
  return out + (rng() % 2 ? sep() : "") + "\x1A";
}

TEST_F(PicModelTest, HandMadeFilesReadAsTheirRunsExpand) {
  std::mt19937 rng(121);
  for (int round = 0; round < 300; ++round) {
    bool wide = round % 2;
    bool many = round % 10 >= 8;  // thousands of short runs, across the buffer's refills
    int w = 1 + static_cast<int>(rng() % (many ? 300 : 40)), h = 1 + static_cast<int>(rng() % (many ? 80 : 12));
    size_t total = static_cast<size_t>(w * h);
    std::vector<uint32_t> records, want;
    while (want.size() < total || rng() % 4 == 0) {
      uint32_t colour = static_cast<uint32_t>(rng()), run;
      switch (rng() % (many ? 60 : 6)) {
        case 0: run = 0; break;                                     // adds nothing
        case 1: run = static_cast<uint32_t>(w) + rng() % 3; break;  // about a row
        case 2: run = wide ? 127 : 65535 - rng() % 512; break;      // near the limit
        default: run = 1 + rng() % (many ? 3 : wide ? 127 : 2 * static_cast<uint32_t>(w));
      }
      if (wide && run > 127) run = 127;
      uint32_t record = wide ? (colour & ~0x7Fu) | run : (colour & 0xFFFF0000u) | run;
      records.push_back(record);
      for (uint32_t i = 0; i < record_run(record, wide); ++i) want.push_back(record_pixel(record, wide));
    }
    std::string data;
    for (uint32_t r : records) data += be32(r);
    // The data length is right, or anything at all: the reader does not need it.
    uint32_t length = rng() % 3 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(rng());
    std::string file = write("m.pic", random_header(rng, w, h, wide) + be32(length) + data);

    Picture got;
    const picture::PictureHandler* handler = nullptr;
    ASSERT_TRUE(format_test::read_picture(file, got, &handler)) << round;
    ASSERT_EQ(handler, wide ? &picture::pic25_handler : &picture::pic_handler) << round;
    ASSERT_EQ(got.width, w);
    ASSERT_EQ(got.height, h);
    for (int y = 0; y < h; ++y) {
      ASSERT_TRUE(got.ok[y]) << round << " row " << y;
      ASSERT_EQ(got.rows[y], std::vector<uint32_t>(want.begin() + y * w, want.begin() + (y + 1) * w))
          << "round " << round << " row " << y;
    }
  }
}

TEST_F(PicModelTest, WrittenFilesHoldTheHeaderAndTheRunsOfTheirPixels) {
  std::mt19937 rng(1210);
  int full_runs[2] = {};  // runs split at the limit, per layout
  for (int round = 0; round < 60; ++round) {
    bool wide = round % 2;
    bool large = round % 10 >= 8;  // long runs of one colour, past the run limits and the buffer
    int w = large ? 250 + static_cast<int>(rng() % 150) : 1 + static_cast<int>(rng() % 50);
    int h = large ? 270 + static_cast<int>(rng() % 30) : 1 + static_cast<int>(rng() % 20);
    std::vector<uint32_t> palette(1 + rng() % (large ? 2 : 6));
    for (auto& c : palette) c = static_cast<uint32_t>(rng());
    std::vector<std::vector<uint32_t>> rows(static_cast<size_t>(h), std::vector<uint32_t>(static_cast<size_t>(w)));
    uint32_t colour = palette[0];
    for (auto& row : rows)
      for (auto& px : row) {
        if (rng() % (large ? 40000 : 4) == 0) colour = palette[rng() % palette.size()];
        px = colour;
      }
    std::string name = path("w.pic");
    ASSERT_TRUE(format_test::write_picture(name, rows, wide ? 4 : 0)) << round;
    std::string file = read(name);

    const std::string size = std::to_string(w) + " " + std::to_string(h);
    const std::string header = "image\r\nmod rln\r\npxn " + size + "\r\npxs 4 3\r\npnt 0 0\r\nfrm 1\r\ncst {\r\n" +
                               (wide ? "grn 8\r\nred 8\r\nblu 8\r\n" : "grn 5\r\nred 5\r\nblu 5\r\n") +
                               "trp 1\r\n}\r\ndst {\r\n" + (wide ? "col 25\r\nlen 7\r\n" : "col 16\r\nlen 16\r\n") +
                               "}\r\n\x1A";
    ASSERT_EQ(file.substr(0, header.size()), header) << round;
    ASSERT_GE(file.size(), header.size() + 4);
    ASSERT_EQ(get_be32(file, header.size()), file.size() - header.size() - 4) << round;

    // The pixels' record colours, in runs as long as the layout allows.
    std::vector<uint32_t> want;
    const uint32_t max_run = wide ? 127 : 65535;
    uint32_t key = 0, run = 0;
    auto emit = [&] {
      if (run) want.push_back(wide ? key | run : (key << 16) | run);
    };
    for (const auto& row : rows)
      for (uint32_t px : row) {
        uint32_t k = wide ? (px & 0xFFFFFF00u) | (px & 0x80u)
                          : ((px >> 27) << 11) | (((px >> 19) & 31) << 6) | (((px >> 11) & 31) << 1) | ((px & 0xFF) > 250);
        if (run && (k != key || run == max_run)) {
          if (run == max_run) ++full_runs[wide];
          emit();
          run = 0;
        }
        key = k;
        ++run;
      }
    emit();
    std::vector<uint32_t> got;
    for (size_t at = header.size() + 4; at + 4 <= file.size(); at += 4) got.push_back(get_be32(file, at));
    ASSERT_EQ((file.size() - header.size()) % 4, 0u);
    ASSERT_EQ(got, want) << "round " << round << " (" << w << " x " << h << ")";

    // And they read back as the record colours of the pixels.
    Picture back;
    ASSERT_TRUE(format_test::read_picture(name, back)) << round;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t px = rows[y][x];
        uint32_t k = wide ? (px & 0xFFFFFF00u) | (px & 0x80u)
                          : (((px >> 27) << 11) | (((px >> 19) & 31) << 6) | (((px >> 11) & 31) << 1) | ((px & 0xFF) > 250)) << 16;
        ASSERT_EQ(back.rows[y][x], record_pixel(k, wide)) << round << " " << x << "," << y;
      }
  }
  EXPECT_GT(full_runs[0], 0);
  EXPECT_GT(full_runs[1], 100);
}

}  // namespace
