#include "picture/x68_decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "picture/tests/bit_writer.h"

namespace {

using picture::X68State;
using format_test::BitWriter;
using format_test::pixel;

constexpr uint32_t kBlack = pixel(0, 0, 0), kWhite = pixel(255, 255, 255), kBlue = pixel(0, 0, 255),
                   kRed = pixel(255, 0, 0);

BitWriter header(uint16_t width, uint16_t height) {
  BitWriter w;
  w.bytes("PIC").bytes("a comment\x1A").bytes("more").value(0, 8);
  w.value(0, 16).value(15, 16).value(width, 16).value(height, 16);
  return w;
}

class X68Test : public format_test::ScratchFolder {
 protected:
  void TearDown() override {
    if (file_) std::fclose(file_);
    ScratchFolder::TearDown();
  }
  // Starts a decoder on the file's data and reads its header.
  bool open(const std::string& data) {
    file_ = std::fopen(write("x.pic", data).c_str(), "rb");
    state_ = std::make_unique<X68State>();
    picture::x68pic_init_cache(*state_);
    picture::x68pic_start(*state_, file_);
    if (!picture::x68pic_read_header(*state_, width_, height_)) return false;
    state_->run_left = picture::x68pic_read_length(*state_) - 1;
    return true;
  }
  // Every row, and whether each decoded.
  std::vector<std::vector<uint32_t>> rows(std::vector<bool>* ok = nullptr) {
    std::vector<std::vector<uint32_t>> out;
    for (int y = 0; y < height_; ++y) {
      std::vector<uint32_t> row(width_, 0xDEADBEEF);
      bool good = picture::x68pic_decode_row(*state_, row.data(), width_);
      if (ok) ok->push_back(good);
      out.push_back(row);
    }
    return out;
  }

  FILE* file_ = nullptr;
  std::unique_ptr<X68State> state_;
  uint16_t width_ = 0, height_ = 0;
};

// The 4 x 2 example: length 3, white, length 5, blue, length 1.
BitWriter example() {
  return header(4, 2)
      .bits("1000")
      .bits("0 111111111111111 0")
      .bits("1010")
      .bits("0 000000000011111 0")
      .bits("00");
}

TEST_F(X68Test, DecodesTheExamplePicture) {
  ASSERT_TRUE(open(example().data()));
  EXPECT_EQ(width_, 4);
  EXPECT_EQ(height_, 2);
  std::vector<bool> ok;
  auto r = rows(&ok);
  EXPECT_EQ(r[0], (std::vector<uint32_t>{kBlack, kBlack, kWhite, kWhite}));
  EXPECT_EQ(r[1], (std::vector<uint32_t>{kWhite, kWhite, kWhite, kBlue}));
  EXPECT_EQ(ok, (std::vector<bool>{true, true}));
}

TEST_F(X68Test, DataEndingBeforeTheLastPixelFailsTheRow) {
  std::string data = example().data();
  data.pop_back();  // the last length and the bits before it
  ASSERT_TRUE(open(data));
  std::vector<bool> ok;
  auto r = rows(&ok);
  EXPECT_EQ(ok, (std::vector<bool>{true, false}));
  EXPECT_EQ(r[0], (std::vector<uint32_t>{kBlack, kBlack, kWhite, kWhite}));
  for (uint32_t p : r[1]) EXPECT_NE(p, 0xDEADBEEFu);  // every pixel written all the same
}

TEST_F(X68Test, ChainCarriesItsColourDownTheRows) {
  // Row 0: black, then white at x = 1 with a chain +1, 0; blue for six pixels. Row 2
  // turns red at its start; the chain's white returns at column 2 of rows 1 and 2.
  BitWriter w = header(4, 3)
                    .bits("01")
                    .bits("0 111111111111111 1 11 10 000")
                    .bits("00")
                    .bits("0 000000000011111 0")
                    .bits("1011")
                    .bits("0 000001111100000 0")
                    .bits("1001");
  ASSERT_TRUE(open(w.data()));
  std::vector<bool> ok;
  auto r = rows(&ok);
  EXPECT_EQ(r[0], (std::vector<uint32_t>{kBlack, kWhite, kBlue, kBlue}));
  EXPECT_EQ(r[1], (std::vector<uint32_t>{kBlue, kBlue, kWhite, kWhite}));
  EXPECT_EQ(r[2], (std::vector<uint32_t>{kRed, kRed, kWhite, kWhite}));
  EXPECT_EQ(ok, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(state_->chains.empty());
}

TEST_F(X68Test, ChainsMeetingAtOneColumnTakeTheColourOfTheFirstQueued) {
  // Row 0: white at column 1 with a chain +1, blue at column 3 with a chain -1; both
  // reach column 2 of row 1. The later chain is queued in front of the earlier one, so
  // the earlier one's white is applied last and shows.
  BitWriter w = header(4, 2)
                    .bits("01")
                    .bits("0 111111111111111 1 11 000")
                    .bits("01")
                    .bits("0 000000000011111 1 01 000")
                    .bits("1010");
  ASSERT_TRUE(open(w.data()));
  std::vector<bool> ok;
  auto r = rows(&ok);
  EXPECT_EQ(ok, (std::vector<bool>{true, true}));
  EXPECT_EQ(r[0], (std::vector<uint32_t>{kBlack, kWhite, kWhite, kBlue}));
  EXPECT_EQ(r[1], (std::vector<uint32_t>{kBlue, kBlue, kWhite, kWhite}));
}

TEST_F(X68Test, ChainsOutsideTheRowAreDropped) {
  // Row 0: a chain at column 1 stepping -2. Row 1: a chain at column 0 stepping +2 (its
  // blue shows at column 2 of row 2) and +2 again, beyond the row. Neither writes outside.
  BitWriter w = header(4, 3)
                    .bits("01")
                    .bits("0 111111111111111 1 0010 000")
                    .bits("1000")
                    .bits("0 000000000011111 1 0011 0011 000")
                    .bits("1001")
                    .bits("0 000001111100000 0")
                    .bits("1001");
  ASSERT_TRUE(open(w.data()));
  std::vector<bool> ok;
  auto r = rows(&ok);
  EXPECT_EQ(ok, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(r[0], (std::vector<uint32_t>{kBlack, kWhite, kWhite, kWhite}));
  EXPECT_EQ(r[1], (std::vector<uint32_t>{kBlue, kBlue, kBlue, kBlue}));
  EXPECT_EQ(r[2], (std::vector<uint32_t>{kRed, kRed, kBlue, kBlue}));
  EXPECT_TRUE(state_->chains.empty());
}

TEST_F(X68Test, LongRunsCoverManyRows) {
  // One run of 61,441 pixels: the whole 256 x 240 picture in the initial black.
  BitWriter w = header(256, 240).bits("11111111111111 0").value(61441 - 32767, 15);
  ASSERT_TRUE(open(w.data()));
  std::vector<bool> ok;
  auto r = rows(&ok);
  for (int y = 0; y < 240; ++y) {
    ASSERT_TRUE(ok[y]) << y;
    EXPECT_EQ(r[y], std::vector<uint32_t>(256, kBlack)) << y;
  }
}

TEST_F(X68Test, RefusesHeadersThatDoNotMatch) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"depth 16", BitWriter().bytes("PIC\x1A").value(0, 8).value(0, 16).value(16, 16).value(4, 16).value(2, 16).data()},
      {"nonzero first field", BitWriter().bytes("PIC\x1A").value(0, 8).value(1, 16).value(15, 16).value(4, 16).value(2, 16).data()},
      {"comment never ends", "PIC and nothing more"},
      {"size cut short", BitWriter().bytes("PIC\x1A").value(0, 8).value(0, 16).value(15, 16).value(4, 16).data()},
      {"not PIC", "PIX\x1A\0"},
  };
  for (const auto& [what, data] : cases) {
    EXPECT_FALSE(open(data)) << what;
    std::fclose(file_);
    file_ = nullptr;
  }
}

TEST_F(X68Test, ColourCacheKeepsEntriesInOrderOfUse) {
  X68State s;
  picture::x68pic_init_cache(s);
  EXPECT_EQ(picture::x68pic_cached_color(s, 0), 0);  // black before any new colour
  EXPECT_EQ(picture::x68pic_new_color(s, 0x1111), 0x2222);  // takes entry 1
  picture::x68pic_new_color(s, 0x2222);                       // entry 2
  picture::x68pic_new_color(s, 0x3333);                       // entry 3
  EXPECT_EQ(picture::x68pic_cached_color(s, 1), 0x2222);      // entry 1 becomes the newest
  // The ring is now 0 2 3 1 4 5 ... 127: new colours take 4..127, then 0, 2, 3, 1.
  for (int i = 4; i < 128; ++i) picture::x68pic_new_color(s, static_cast<uint16_t>(i));
  const int expected[] = {0, 2, 3, 1, 4};
  for (int e : expected) {
    picture::x68pic_new_color(s, 0x7000);
    EXPECT_EQ(s.head, e);
  }
  EXPECT_EQ(picture::x68pic_cached_color(s, 5), 5 << 1);
}

TEST_F(X68Test, BitReaderStaysInsideItsBufferPastTheEnd) {
  // 5,000 bytes read in pieces of 1 to 32 bits across the block boundary, then past the end.
  std::string data;
  for (int i = 0; i < 5000; ++i) data.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  FILE* f = std::fopen(write("bits.bin", data).c_str(), "rb");
  auto s = std::make_unique<X68State>();
  picture::x68pic_start(*s, f);
  size_t bit = 0;
  auto reference = [&](int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) v = (v << 1) | ((static_cast<uint8_t>(data[bit / 8]) >> (7 - bit % 8)) & 1);
    return static_cast<uint32_t>(v);
  };
  for (int n = 1; bit + 32 <= data.size() * 8; n = n % 32 + 1) ASSERT_EQ(picture::x68pic_read_bits(*s, n), reference(n)) << bit;
  int rest = static_cast<int>(data.size() * 8 - bit);
  EXPECT_EQ(picture::x68pic_read_bits(*s, rest), reference(rest));
  EXPECT_TRUE(s->at_end);   // stepped past the final byte,
  EXPECT_FALSE(s->starved); // which no bit needed
  EXPECT_EQ(picture::x68pic_read_bits(*s, 32), 0u);
  EXPECT_TRUE(s->starved);
  std::fclose(f);
}

}  // namespace

namespace {

TEST_F(X68Test, OpensThroughThePictureTable) {
  std::string name = write("ex.pic", example().data());
  picture::PictureFile* p = picture::picture_open(name.c_str());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->handler, &picture::x68pic_handler);
  EXPECT_EQ(p->subkind, 4);
  EXPECT_EQ(p->reserved, 0);
  ASSERT_EQ(p->width, 4);
  ASSERT_EQ(p->height, 2);
  uint32_t row[4];
  EXPECT_EQ(picture::picture_read_row(p, row), 1);
  EXPECT_EQ(picture::picture_read_row(p, row), 1);
  EXPECT_EQ(row[3], kBlue);
  EXPECT_EQ(picture::picture_write_row(p, row), 0);  // read only
  EXPECT_EQ(picture::picture_close(p), 1);
  // A size of 0 is refused by the open, and so is a file whose header does not match.
  EXPECT_EQ(picture::picture_open(write("zero.pic", header(0, 2).bits("00").data()).c_str()), nullptr);
  EXPECT_EQ(picture::picture_open(write("bad.pic", "PIC but no header").c_str()), nullptr);
}

}  // namespace
