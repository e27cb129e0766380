#include "picture/pixel_rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace picture {
namespace {

// The vector conversions give the plain ones' words and bytes for every length around
// their 16-pixel steps, and touch nothing past the row.
TEST(PixelRows, VectorConversionsMatchThePlainOnes) {
  if (!pixel_rows::have_vector()) GTEST_SKIP() << "no SSSE3";
  uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (size_t n : {0, 1, 5, 15, 16, 17, 31, 32, 33, 47, 48, 255, 256, 1365}) {
    std::vector<uint8_t> bytes(3 * n + 8);
    for (auto& b : bytes) b = uint8_t(next() >> 16);
    std::vector<uint32_t> words(n + 2);
    for (auto& w : words) w = next();

    using ToWords = void (*)(const uint8_t*, uint32_t*, size_t);
    const std::pair<ToWords, ToWords> to_words[] = {
        {pixel_rows::bgr_to_pixels_plain, pixel_rows::bgr_to_pixels_vector},
        {pixel_rows::rgb_to_pixels_plain, pixel_rows::rgb_to_pixels_vector},
    };
    for (auto [plain, vector] : to_words) {
      std::vector<uint32_t> a(n + 2, 0xDEADBEEF), b(n + 2, 0xDEADBEEF);
      plain(bytes.data(), a.data(), n);
      vector(bytes.data(), b.data(), n);
      EXPECT_EQ(a, b) << n;
    }
    std::vector<uint8_t> a(3 * n + 8, 0xA5), b(3 * n + 8, 0xA5);
    pixel_rows::pixels_to_bgr_plain(words.data(), a.data(), n);
    pixel_rows::pixels_to_bgr_vector(words.data(), b.data(), n);
    EXPECT_EQ(a, b) << n;

    // The exchange of red and blue, in place and not.
    std::vector<uint8_t> c(bytes.size(), 0x5A), d(bytes.size(), 0x5A), e(bytes);
    pixel_rows::rgb_to_bgr_plain(bytes.data(), c.data(), n);
    pixel_rows::rgb_to_bgr_vector(bytes.data(), d.data(), n);
    EXPECT_EQ(c, d) << n;
    pixel_rows::rgb_to_bgr_vector(e.data(), e.data(), n);
    EXPECT_TRUE(std::equal(c.begin(), c.begin() + 3 * n, e.begin())) << n;
    EXPECT_TRUE(std::equal(bytes.begin() + 3 * n, bytes.end(), e.begin() + 3 * n)) << n;
  }
}

// The wide exchange of red and blue gives the plain one's bytes for every length around
// its 32-pixel steps, in place and not, and touches nothing past the row.
TEST(PixelRows, WideExchangeMatchesThePlainOne) {
  if (!pixel_rows::have_wide()) GTEST_SKIP() << "no AVX2";
  uint32_t seed = 7;
  for (size_t n : {0, 1, 15, 16, 31, 32, 33, 47, 48, 63, 64, 65, 95, 96, 97, 255, 256, 1365}) {
    std::vector<uint8_t> bytes(3 * n + 8);
    for (auto& b : bytes) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    std::vector<uint8_t> plain(bytes.size(), 0x5A), wide(bytes.size(), 0x5A), in_place(bytes);
    pixel_rows::rgb_to_bgr_plain(bytes.data(), plain.data(), n);
    pixel_rows::rgb_to_bgr_wide(bytes.data(), wide.data(), n);
    EXPECT_EQ(plain, wide) << n;
    pixel_rows::rgb_to_bgr_wide(in_place.data(), in_place.data(), n);
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 3 * n, in_place.begin())) << n;
    EXPECT_TRUE(std::equal(bytes.begin() + 3 * n, bytes.end(), in_place.begin() + 3 * n)) << n;
  }
}

TEST(PixelRows, ByteOrderOfEachConversion) {
  const uint8_t bytes[3] = {0x11, 0x22, 0x33};
  uint32_t w = 0;
  bgr_to_pixels(bytes, &w, 1);
  EXPECT_EQ(w, 0x22331100u);  // green 22, red 33, blue 11
  rgb_to_pixels(bytes, &w, 1);
  EXPECT_EQ(w, 0x22113300u);
  uint8_t out[3];
  pixels_to_bgr(&w, out, 1);
  EXPECT_EQ(out[0], 0x33);
  EXPECT_EQ(out[1], 0x22);
  EXPECT_EQ(out[2], 0x11);
  uint8_t swapped[3];
  rgb_to_bgr(bytes, swapped, 1);
  EXPECT_EQ(swapped[0], 0x33);
  EXPECT_EQ(swapped[2], 0x11);
}

}  // namespace
}  // namespace picture
