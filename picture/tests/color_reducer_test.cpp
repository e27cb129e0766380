/*
 * Pins the exact output of the colour reducer for its dithering, error-diffusion and copying
 * methods. Rows go through reducer_row one at a time and a reducer remembers what earlier rows
 * did, so a test either feeds successive rows to one reducer on purpose or makes a new one per
 * case. The random method also draws from a generator outside the reducer, which its test sets and
 * puts back.
 */
#include "picture/color_reducer.h"

#include <gtest/gtest.h>

#include <vector>

#include "picture/picture.h"

namespace picture {
namespace {

struct ReducerDeleter {
  void operator()(ColorReducer* r) const { reducer_free(r); }
};
using Reducer = std::unique_ptr<ColorReducer, ReducerDeleter>;

std::vector<uint32_t> grey_row(int width, uint8_t v, uint8_t mask = 0) {
  return std::vector<uint32_t>(size_t(width), make_pixel(v, v, v, mask));
}

// The green channel of each pixel of the next reduced row (all channels are equal here).
std::vector<int> reduce(ColorReducer* r, const std::vector<uint32_t>& in) {
  std::vector<uint32_t> out(in.size());
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
  // void.
  EXPECT_EQ(reducer_row(r, out.data(), in.data()), 1);
  std::vector<int> g;
  for (uint32_t p : out) {
    EXPECT_EQ(pixel_red(p), pixel_green(p));
    EXPECT_EQ(pixel_blue(p), pixel_green(p));
    g.push_back(pixel_green(p));
  }
  return g;
}

TEST(ColorReducer, OrderedDitherFollowsTheMatrixByRow) {
  Reducer r(reducer_new(4, 1));
  // Values are scaled to 0..248 before the matrix entry is added: 255 becomes 248 and 104 becomes
  // 101. The entries are 0, 4 in the first row and 6, 2 in the second, then repeat, so the order
  // of these four calls matters.
  EXPECT_EQ(reduce(r.get(), grey_row(4, 255)), (std::vector<int>{248, 252, 248, 252}));
  EXPECT_EQ(reduce(r.get(), grey_row(4, 255)), (std::vector<int>{254, 250, 254, 250}));
  EXPECT_EQ(reduce(r.get(), grey_row(4, 104)), (std::vector<int>{101, 105, 101, 105}));
  EXPECT_EQ(reduce(r.get(), grey_row(4, 104)), (std::vector<int>{107, 103, 107, 103}));
}

TEST(ColorReducer, ErrorDiffusionTo5BitsWorkedRows) {
  Reducer r(reducer_new(8, 3));
  EXPECT_EQ(reduce(r.get(), grey_row(8, 4)), (std::vector<int>(8, 0)));
  EXPECT_EQ(reduce(r.get(), grey_row(8, 4)), (std::vector<int>{0, 8, 0, 8, 0, 8, 0, 8}));
  EXPECT_EQ(reduce(r.get(), grey_row(8, 4)), (std::vector<int>{0, 0, 8, 0, 8, 0, 8, 0}));
  EXPECT_EQ(reduce(r.get(), grey_row(8, 4)), (std::vector<int>{0, 8, 0, 8, 0, 8, 0, 8}));

  Reducer flat(reducer_new(8, 3));
  // 132 is level 16 widened to 8 bits, (16 << 3) | (16 >> 2). It stays at 128 in all four rows, so
  // no error builds up as it does for 4.
  for (int y = 0; y < 4; ++y) EXPECT_EQ(reduce(flat.get(), grey_row(8, 132)), (std::vector<int>(8, 128)));
}

TEST(ColorReducer, ErrorDiffusionTo6LevelsWithoutErrors) {
  const int cases[][2] = {{255, 255}, {63, 0}, {64, 51}, {95, 51}, {96, 102}, {128, 153}, {192, 255}, {0, 0}};
  for (const auto& c : cases) {
    // A new reducer for each value keeps the error of one case out of the next.
    Reducer r(reducer_new(1, 5));
    EXPECT_EQ(reduce(r.get(), grey_row(1, uint8_t(c[0])))[0], c[1]) << c[0];
  }
}

TEST(ColorReducer, ErrorDiffusionTo6LevelsCarriesErrors) {
  // 60 alone gives level 0; the 11 carried right from its remainder 28 lift the next
  // pixel to 71 (51), whose remainder 7 carries 3, leaving 63 (0), and so on.
  Reducer r(reducer_new(4, 5));
  // The remainder counts from a multiple of 32, not from the chosen level: 60 - 32 = 28 and 71 -
  // 64 = 7.
  EXPECT_EQ(reduce(r.get(), grey_row(4, 60)), (std::vector<int>{0, 51, 0, 51}));
}

TEST(ColorReducer, CopyingMethodsAndMaskByteSurvive) {
  for (int16_t method : {0, 1, 2, 3, 4, 5, 7}) {
    Reducer r(reducer_new(3, method));
    ASSERT_NE(r, nullptr);
    std::vector<uint32_t> in = {make_pixel(10, 20, 30, 0xFF), make_pixel(200, 100, 50, 0x5A), make_pixel(1, 2, 3, 0)};
    std::vector<uint32_t> out(3);
    reducer_row(r.get(), out.data(), in.data());
    for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel_mask(out[x]), pixel_mask(in[x])) << "method " << method;
    if (method == 0 || method == 4 || method == 7) {
      EXPECT_EQ(out, in);
    }
  }
}

TEST(ColorReducer, RandomGeneratorSequenceAndDither) {
  ReducerRandom saved = reducer_random();
  reducer_random().next = 1;  // the state every process starts with
  EXPECT_EQ(reducer_rand(), 16838);
  EXPECT_EQ(reducer_rand(), 5758);
  EXPECT_EQ(reducer_rand(), 10113);

  // Method 2: t = value >> 12, one per pixel, the same for the three channels.
  reducer_random().next = 1;
  Reducer r(reducer_new(3, 2));
  std::vector<uint32_t> in = {make_pixel(104, 0, 255)};
  in.resize(3, make_pixel(104, 0, 255));
  std::vector<uint32_t> out(3);
  reducer_row(r.get(), out.data(), in.data());
  // The shifts give 4, 1 and 2, so the reds are 105, 102 and 103.
  const int t[3] = {16838 >> 12, 5758 >> 12, 10113 >> 12};
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(pixel_red(out[x]), 101 + t[x]);
    EXPECT_EQ(pixel_green(out[x]), t[x]);
    EXPECT_EQ(pixel_blue(out[x]), 248 + t[x]);
  }
  reducer_random() = saved;
}

}  // namespace
}  // namespace picture
