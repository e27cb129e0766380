// The reducer and the BMP handler against small models of their rules written apart from
// the code: each channel reduced as plain integers, and BMP files built and expected byte
// by byte. Many random pictures and rows are compared with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "picture/color_reducer.h"
#include "picture/load_dib.h"
#include "picture/tests/picture_test_support.h"
#include "platform/owl/dib.h"

namespace picture {
namespace {

using namespace picture_test;

// --- The reducer, one channel at a time ---------------------------------------------------

// The three channel values of a pixel word: green, red, blue.
struct Channels {
  int c[3];
};
Channels channels_of(uint32_t p) { return {{pixel_green(p), pixel_red(p), pixel_blue(p)}}; }
uint32_t word_of(const Channels& ch, uint8_t mask) {
  return make_pixel(uint8_t(ch.c[1]), uint8_t(ch.c[0]), uint8_t(ch.c[2]), mask);
}

// What the reducer should make of rows given in order, kept as separate integer error
// arrays per channel.
class ReducerModel {
 public:
  ReducerModel(int width, int method, uint32_t seed)
      : width_(width), method_(method), next_(seed), errors_(3, std::vector<int>(size_t(width) + 2)) {}

  std::vector<uint32_t> row(const std::vector<uint32_t>& in) {
    std::vector<uint32_t> out(in.size());
    std::vector<std::vector<int>> below(3, std::vector<int>(size_t(width_) + 2));
    int carry[3] = {0, 0, 0};
    for (int x = 0; x < width_; ++x) {
      Channels ch = channels_of(in[size_t(x)]);
      int t = 0;
      if (method_ == 1) t = (y_ % 2 == 0) ? (x % 2 == 0 ? 0 : 4) : (x % 2 == 0 ? 6 : 2);
      if (method_ == 2) {
        next_ = next_ * 1103515245u + 12345u;
        t = int((next_ / 65536u) % 32768u) >> 12;
      }
      for (int k = 0; k < 3; ++k) {
        int c = ch.c[k];
        if (method_ == 1 || method_ == 2) {
          ch.c[k] = c - c / 32 + t;
        } else if (method_ == 3) {
          int reduced = c - c / 32;
          int q = reduced - reduced % 8;
          int e = errors_[size_t(k)][size_t(x)] + (reduced % 8) * 8 + carry[k];
          if (e > 64) {
            q += 8;
            e = 0;
          }
          carry[k] = (3 * e + 4) / 8;
          below[size_t(k)][size_t(x)] += carry[k];
          below[size_t(k)][size_t(x) + 1] += e - 2 * carry[k];
          ch.c[k] = q;
        } else if (method_ == 5) {
          int v = c + carry[k] + errors_[size_t(k)][size_t(x)];
          int e = v % 32;
          carry[k] = (3 * e + 4) / 8;
          below[size_t(k)][size_t(x)] += carry[k];
          below[size_t(k)][size_t(x) + 1] += e - 2 * carry[k];
          int level = v / 32;
          ch.c[k] = level < 2 ? 0 : level > 6 ? 255 : 51 * (level - 1);
        }
      }
      out[size_t(x)] = word_of(ch, pixel_mask(in[size_t(x)]));
    }
    errors_ = below;
    ++y_;
    return out;
  }

 private:
  int width_, method_;
  uint32_t next_;
  int y_ = 0;
  std::vector<std::vector<int>> errors_;  // per channel: what the next row receives
};

struct ReducerDeleter {
  void operator()(ColorReducer* r) const { reducer_free(r); }
};

// Random rows of a width, mostly of colours near each other so that errors build up.
std::vector<uint32_t> random_row(std::mt19937& gen, int width) {
  std::uniform_int_distribution<int> byte(0, 255), pick(0, 3);
  uint8_t base = uint8_t(byte(gen));
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (uint32_t& p : row) {
    auto near = [&] { return uint8_t(pick(gen) == 0 ? byte(gen) : std::clamp(base + pick(gen) * 3, 0, 255)); };
    p = make_pixel(near(), near(), near(), uint8_t(pick(gen) == 0 ? 0xFF : 0));
  }
  return row;
}

TEST(ReducerAgainstModel, EveryMethodOverManyRandomRows) {
  ReducerRandom saved = reducer_random();
  std::mt19937 gen(20261222);
  for (int method : {0, 1, 2, 3, 4, 5, 6, -1}) {
    for (int trial = 0; trial < 40; ++trial) {
      int width = std::uniform_int_distribution<int>(1, 70)(gen);
      bool in_place = trial % 2 == 1;
      ReducerModel model(width, method, reducer_random().next);
      std::unique_ptr<ColorReducer, ReducerDeleter> r(reducer_new(int16_t(width), int16_t(method)));
      ASSERT_TRUE(r);
      for (int y = 0; y < 12; ++y) {
        std::vector<uint32_t> in = random_row(gen, width);
        std::vector<uint32_t> expected = model.row(in);
        std::vector<uint32_t> out(in.size());
        if (in_place) {
          out = in;
          ASSERT_EQ(reducer_row(r.get(), out.data(), out.data()), 1);
        } else {
          ASSERT_EQ(reducer_row(r.get(), out.data(), in.data()), 1);
        }
        ASSERT_EQ(out, expected) << "method " << method << " width " << width << " row " << y;
      }
    }
  }
  reducer_random() = saved;
}

// --- BMP files byte by byte ---------------------------------------------------------------

void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A whole 8- or 24-bit BMP file of a picture whose pixel bytes (index, or blue green red)
// are given per image row, top row first. `extra_info` bytes lengthen the info header
// (the palette follows it) and `gap` bytes lie between the palette and the pixels.
std::vector<uint8_t> bmp_file(int width, int height, int bits, bool top_down, const std::vector<uint8_t>& palette,
                              const std::vector<std::vector<uint8_t>>& image_rows, uint32_t resolution,
                              uint32_t extra_info = 0, uint32_t gap = 0) {
  size_t stride = (size_t(width) * size_t(bits / 8) + 3) / 4 * 4;
  uint32_t offset = 54 + extra_info + uint32_t(palette.size()) + gap;
  uint32_t image = uint32_t(stride) * uint32_t(height);
  std::vector<uint8_t> b = {'B', 'M'};
  put32(b, offset + image);
  put32(b, 0);
  put32(b, offset);
  put32(b, 40 + extra_info);
  put32(b, uint32_t(width));
  put32(b, top_down ? uint32_t(-height) : uint32_t(height));
  put16(b, 1);
  put16(b, uint32_t(bits));
  put32(b, 0);
  put32(b, image);
  put32(b, resolution);
  put32(b, resolution);
  put32(b, 0);
  put32(b, 0);
  b.resize(b.size() + extra_info, 0x5A);
  b.insert(b.end(), palette.begin(), palette.end());
  b.resize(b.size() + gap, 0xA5);
  for (int i = 0; i < height; ++i) {
    const std::vector<uint8_t>& r = image_rows[size_t(top_down ? i : height - 1 - i)];
    b.insert(b.end(), r.begin(), r.end());
    b.resize(b.size() + stride - r.size(), 0);
  }
  return b;
}

class BmpAgainstModel : public Scratch {};

// Random pictures of both depths and both row orders, with widths across the cache's block
// sizes, read through the handler (under a name that does not end in .bmp) and, where
// the info header has 40 bytes, through the bitmap reader. Some have a longer info header
// or a gap before their pixels, which the data offset and the header size tell.
TEST_F(BmpAgainstModel, RandomFilesReadAsBuilt) {
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int trial = 0; trial < 120; ++trial) {
    int bits = trial % 2 ? 8 : 24;
    bool top_down = trial % 4 >= 2;
    int width = std::uniform_int_distribution<int>(1, bits == 8 ? 4096 : 1365)(gen);
    if (trial % 5 == 0) width = std::uniform_int_distribution<int>(1, 9)(gen);
    int height = std::uniform_int_distribution<int>(1, 4096 / ((width * (bits / 8) + 3) / 4 * 4) * 3 + 2)(gen);
    std::vector<uint8_t> palette;
    if (bits == 8)
      for (int i = 0; i < 1024; ++i) palette.push_back(i % 4 == 3 ? 0 : uint8_t(byte(gen)));
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
    for (auto& r : rows)
      for (int i = 0; i < width * (bits / 8); ++i) r.push_back(uint8_t(byte(gen)));
    std::string name = path("model" + std::to_string(trial) + ".pic");
    uint32_t extra_info = trial % 3 == 2 ? 68 : 0;  // a 108-byte header
    uint32_t gap = trial % 7 == 3 ? uint32_t(std::uniform_int_distribution<int>(1, 300)(gen)) : 0;
    write_bytes(name, bmp_file(width, height, bits, top_down, palette, rows, 2835, extra_info, gap));

    Picture p;
    const PictureHandler* handler = nullptr;
    int16_t subkind = -1;
    ASSERT_TRUE(read_picture(name, p, &handler, &subkind)) << trial;
    EXPECT_EQ(handler, &bmp_handler);
    EXPECT_EQ(subkind, bits == 8 ? 1 : 0);
    ASSERT_EQ(p.width, width);
    ASSERT_EQ(p.height, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* q = bits == 8 ? &palette[4 * size_t(rows[size_t(y)][size_t(x)])] : &rows[size_t(y)][3 * size_t(x)];
        ASSERT_EQ(p.at(x, y), make_pixel(q[2], q[1], q[0])) << trial << " at " << x << "," << y;
      }

    if (extra_info) continue;
    std::vector<uint8_t> bytes = read_bytes(name);
    owl::TDib dib(bytes.data(), bytes.size());
    ASSERT_EQ(dib.Width(), width);
    ASSERT_EQ(dib.Height(), height);
    ASSERT_EQ(dib.BitsPixel(), bits);
    for (int y = 0; y < height; y += std::max(1, height / 7))
      for (int x = 0; x < width; ++x) {
        owl::RGBQUAD c = dib.PixelColor(x, y);
        ASSERT_EQ(make_pixel(c.rgbRed, c.rgbGreen, c.rgbBlue), p.at(x, y)) << trial;
      }
  }
}

// Random pictures written at both depths, every byte of the file compared with the model:
// the headers, the palette in order of first appearance of the reduced colours, rows
// bottom row first with zero padding.
TEST_F(BmpAgainstModel, WrittenFilesAreTheModelsBytes) {
  std::mt19937 gen(11);
  for (int trial = 0; trial < 60; ++trial) {
    bool indexed = trial % 2 == 1;
    int width = std::uniform_int_distribution<int>(1, indexed ? 700 : 1365)(gen);
    int stride = (width * (indexed ? 1 : 3) + 3) / 4 * 4;
    int height = std::uniform_int_distribution<int>(1, 4096 / stride * 3 + 2)(gen);
    Picture pic{width, height, {}};
    for (int y = 0; y < height; ++y) {
      std::vector<uint32_t> r = random_row(gen, width);
      pic.pixels.insert(pic.pixels.end(), r.begin(), r.end());
    }
    std::vector<uint8_t> palette;
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
    std::vector<uint32_t> used;
    ReducerModel reduce(width, 5, 0);
    for (int y = 0; y < height; ++y) {
      std::vector<uint32_t> in(pic.pixels.begin() + ptrdiff_t(y) * width, pic.pixels.begin() + ptrdiff_t(y + 1) * width);
      if (!indexed) {
        for (uint32_t px : in) rows[size_t(y)].insert(rows[size_t(y)].end(), {pixel_blue(px), pixel_green(px), pixel_red(px)});
        continue;
      }
      for (uint32_t px : reduce.row(in)) {
        auto at = std::find(used.begin(), used.end(), px);
        size_t index = size_t(at - used.begin());
        if (at == used.end()) {
          if (used.size() < 256) used.push_back(px);
          else index = 0;
        }
        rows[size_t(y)].push_back(uint8_t(index));
      }
    }
    if (indexed) {
      for (uint32_t c : used) palette.insert(palette.end(), {pixel_blue(c), pixel_green(c), pixel_red(c), 0});
      palette.resize(1024, 0);
    }
    std::string name = path("w" + std::to_string(trial) + ".bmp");
    ASSERT_EQ(write_picture(name, pic, indexed ? 1 + trial % 7 : 0), 1);
    ASSERT_EQ(read_bytes(name), bmp_file(width, height, indexed ? 8 : 24, false, palette, rows, 3937))
        << "trial " << trial << ": " << width << " x " << height;
  }
}

}  // namespace
}  // namespace picture
