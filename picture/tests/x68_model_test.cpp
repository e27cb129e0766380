// The X68000 decoder against an encoder written apart from it: random small pictures are
// encoded (lengths, new and cached colours, chains that carry colour changes down the
// rows) and must decode, through the picture table, to exactly the pixels they came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "picture/tests/bit_writer.h"
#include "picture/tests/picture_files.h"

namespace {

using format_test::BitWriter;

// 15-bit colour (green 14..10, red 9..5, blue 4..0) as a pixel word.
uint32_t to_pixel(uint16_t c) {
  auto widen = [](uint32_t v) { return (v << 3) | (v >> 2); };
  return (widen((c >> 10) & 31u) << 24) | (widen((c >> 5) & 31u) << 16) | (widen(c & 31u) << 8);
}

class Encoder {
 public:
  explicit Encoder(std::mt19937& rng) : rng_(rng) {
    // Most recently used first: entry 0, then 127, 126, ... down to entry 1, the oldest.
    order_.push_back(0);
    for (int i = 127; i >= 1; --i) order_.push_back(i);
  }

  BitWriter encode(const std::vector<uint16_t>& img, int w, int h) {
    BitWriter out;
    out.bytes("PIC").bytes("model\x1A").bytes("x").value(0, 8);
    out.value(0, 16).value(15, 16).value(static_cast<uint32_t>(w), 16).value(static_cast<uint32_t>(h), 16);
    const int n = w * h;
    auto changes = [&](int p) { return img[p] != (p == 0 ? 0 : img[p - 1]); };
    std::vector<bool> covered(n, false);
    int last = -1;  // the last point given a colour code
    for (int p = 0; p < n; ++p) {
      if (!changes(p) || covered[p]) continue;
      length(out, last < 0 ? static_cast<uint32_t>(p + 1) : static_cast<uint32_t>(p - last));
      last = p;
      colour(out, img[p]);
      std::vector<int> steps;
      if (rng_() % 4 != 0) {
        int x = p % w;
        for (int y = p / w + 1; y < h && rng_() % 8 != 0; ++y) {
          int offsets[] = {-2, -1, 0, 1, 2};
          std::shuffle(std::begin(offsets), std::end(offsets), rng_);
          bool found = false;
          for (int d : offsets) {
            int q = y * w + x + d;
            if (x + d < 0 || x + d >= w || !changes(q) || covered[q] || img[q] != img[p]) continue;
            covered[q] = true;
            steps.push_back(d);
            x += d;
            found = true;
            break;
          }
          if (!found) break;
        }
      }
      if (steps.empty()) {
        out.bits("0");
      } else {
        out.bits("1");
        for (int d : steps) out.bits(d == -1 ? "01" : d == 0 ? "10" : d == 1 ? "11" : d == -2 ? "0010" : "0011");
        out.bits("000");
        chain_steps += steps.size();
      }
    }
    // The last run reaches the end of the picture or beyond it.
    length(out, static_cast<uint32_t>(last < 0 ? n + 1 : n - last) + rng_() % 3);
    return out;
  }

  size_t chain_steps = 0, cached = 0;

 private:
  static void length(BitWriter& out, uint32_t len) {
    int k = 0;
    while (len > (uint32_t{1} << (k + 2)) - 2) ++k;
    for (int i = 0; i < k; ++i) out.bits("1");
    out.bits("0").value(len - ((uint32_t{1} << (k + 1)) - 1), k + 1);
  }

  void colour(BitWriter& out, uint16_t c) {
    std::vector<int> holding;
    for (int i = 0; i < 128; ++i)
      if (table_[i] == c) holding.push_back(i);
    int entry;
    if (!holding.empty() && rng_() % 4 != 0) {
      entry = holding[rng_() % holding.size()];
      out.bits("1").value(static_cast<uint32_t>(entry), 7);
      ++cached;
    } else {
      entry = order_.back();  // the oldest entry takes the new colour
      table_[entry] = c;
      out.bits("0").value(c, 15);
    }
    order_.erase(std::find(order_.begin(), order_.end(), entry));
    order_.insert(order_.begin(), entry);
  }

  std::mt19937& rng_;
  uint16_t table_[128] = {};
  std::vector<int> order_;
};

class X68ModelTest : public format_test::ScratchFolder {};

TEST_F(X68ModelTest, DecodesWhatAnIndependentEncoderWrote) {
  std::mt19937 rng(20261222);
  size_t chain_steps = 0, cached = 0;
  for (int round = 0; round < 400; ++round) {
    int w = 1 + static_cast<int>(rng() % (round % 10 == 9 ? 300 : 24));
    int h = 1 + static_cast<int>(rng() % (round % 10 == 9 ? 120 : 12));
    // A few colours, one of them often black; rows mostly copy the row above, shifted by
    // up to two columns here and there, so colour changes line up down the picture.
    std::vector<uint16_t> palette(2 + rng() % 6);
    for (auto& c : palette) c = rng() % 3 == 0 ? 0 : static_cast<uint16_t>(rng() & 0x7FFF);
    // Some pictures use more colours than the cache holds.
    if (round % 7 == 6)
      for (int i = 0; i < 150; ++i) palette.push_back(static_cast<uint16_t>(rng() & 0x7FFF));
    std::vector<uint16_t> img(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int p = y * w + x;
        int sx = x + static_cast<int>(rng() % 5) - 2;
        if (y > 0 && rng() % 6 != 0 && sx >= 0 && sx < w)
          img[p] = img[p - w - x + sx];
        else if (x > 0 && rng() % 3 != 0)
          img[p] = img[p - 1];
        else
          img[p] = palette[rng() % palette.size()];
      }
    Encoder enc(rng);
    std::string file = write("m.pic", enc.encode(img, w, h).data());
    chain_steps += enc.chain_steps;
    cached += enc.cached;

    format_test::Picture got;
    const picture::PictureHandler* handler = nullptr;
    ASSERT_TRUE(format_test::read_picture(file, got, &handler)) << round;
    ASSERT_EQ(handler, &picture::x68pic_handler);
    ASSERT_EQ(got.width, w);
    ASSERT_EQ(got.height, h);
    for (int y = 0; y < h; ++y) {
      std::vector<uint32_t> want(static_cast<size_t>(w));
      for (int x = 0; x < w; ++x) want[x] = to_pixel(img[y * w + x]);
      ASSERT_TRUE(got.ok[y]) << "round " << round << " row " << y;
      ASSERT_EQ(got.rows[y], want) << "round " << round << " row " << y << " (" << w << " x " << h << ")";
    }
  }
  // The pictures exercised what they were made for.
  EXPECT_GT(chain_steps, 2000u);
  EXPECT_GT(cached, 2000u);
}

}  // namespace
