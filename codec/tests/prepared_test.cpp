// A picture kept by PREPAREVRL and coded by COMPRESSPREPAREDVRL gives the bytes and
// results of COMPRESSVRL: many pictures, every level, attribute bits, heights, tables.
#include <gtest/gtest.h>

#include <cstring>

#include "codec/simd.h"
#include "codec/tests/codec_test_support.h"
#include "codec/vrldll.h"

namespace {

using codec_test::Kind;

// A block holding these bytes.
win::HGLOBAL block_of(const std::vector<uint8_t>& bytes, size_t size) {
  // The copy length is the smaller of the two sizes, so neither the block nor the vector is
  // overrun. GHND zeroes the block, so any bytes past the copied ones read as 0.
  win::HGLOBAL h = win::GlobalAlloc(win::GHND, uint32_t(size));
  std::memcpy(win::GlobalLock(h), bytes.data(), std::min(size, bytes.size()));
  win::GlobalUnlock(h);
  return h;
}

// Here n is a coder's result, so a refusal (0) gives an empty vector and two refusals compare
// equal.
std::vector<uint8_t> bytes_of(win::HGLOBAL h, int32_t n) {
  auto* p = static_cast<uint8_t*>(win::GlobalLock(h));
  std::vector<uint8_t> v(p, p + n);
  win::GlobalUnlock(h);
  return v;
}

// Variant 1 keeps the level in the low four bits and wraps it there: level 15 with r % 3 == 2
// gives 17 & 15 = 1. About one entry in seven also gets bit 0x80.
std::vector<uint8_t> attributes(int variant, int level, uint32_t seed) {
  std::vector<uint8_t> a(240);
  for (int i = 0; i < 240; ++i) {
    seed = seed * 1103515245u + 12345u;
    int r = int(seed >> 16);
    if (variant == 0) a[size_t(i)] = uint8_t(level);
    else if (variant == 1) a[size_t(i)] = uint8_t((r % 7 == 0 ? 0x80 : 0) | ((level + r % 3) & 15));
    else a[size_t(i)] = uint8_t(r);
  }
  return a;
}

class Prepared : public codec_test::KernelTest {};
KX_ALL_KERNELS(Prepared);

TEST_P(Prepared, CodesLikeCompressvrlAtEveryLevel) {
  std::vector<uint8_t> table = codec_test::default_table();
  table[64] = 8;
  std::vector<uint8_t> other(128);
  // The values stay within 1..254, so no entry is zero; i = 5 gives 1 + 265 % 254 = 12.
  for (int i = 0; i < 128; ++i) other[size_t(i)] = uint8_t(1 + (i * 53) % 254);
  win::HGLOBAL code_a = win::GlobalAlloc(win::GHND, 131072), code_b = win::GlobalAlloc(win::GHND, 131072);
  const Kind kinds[] = {Kind::Flat, Kind::Gradient, Kind::Noise, Kind::Extremes, Kind::Photo, Kind::Stripes};
  int zero_results = 0;
  for (Kind kind : kinds) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      win::HGLOBAL picture = block_of(codec_test::make_picture(kind, 15, seed), 188416);
      // One call serves all 48 codings below, so the kept transform must survive the COMPRESSVRL
      // calls made between them.
      ASSERT_EQ(PREPAREVRL(picture, 240), 1);
      for (int level = 0; level < 16; ++level) {
        for (int variant = 0; variant < 3; ++variant) {
          auto a = attributes(variant, level, seed * 17 + uint32_t(level));
          // A null table leaves the one from an earlier call in force. At level 3, variants 0 and
          // 1 therefore code with the table that variant 2 set at level 2.
          const uint8_t* t = variant == 2 ? other.data() : (level % 4 == 3 ? nullptr : table.data());
          std::string what = std::string(codec_test::kind_name(kind)) + " seed " + std::to_string(seed) +
                             " level " + std::to_string(level) + " variant " + std::to_string(variant);
          int32_t na = COMPRESSVRL(picture, code_a, 240, t, a.data());
          int32_t nb = COMPRESSPREPAREDVRL(code_b, t, a.data());
          ASSERT_EQ(na, nb) << what;
          ASSERT_EQ(bytes_of(code_a, na), bytes_of(code_b, nb)) << what;
          zero_results += na == 0;
        }
      }
      win::GlobalFree(picture);
    }
  }
  EXPECT_GT(zero_results, 0);  // noise at low levels passes the code limit: both refuse it
  win::GlobalFree(code_a);
  win::GlobalFree(code_b);
}

TEST_P(Prepared, HeightsSmallCodeBlocksAndRefusals) {
  auto pixels = codec_test::make_picture(Kind::Photo, 15, 4);
  win::HGLOBAL picture = block_of(pixels, 188416);
  auto a = attributes(0, 6, 1);
  // These heights give 1, 6 and 15 rows, as the division by 16 drops the remainder.
  for (int height : {16, 100, 250}) {
    ASSERT_EQ(PREPAREVRL(picture, int16_t(height)), 1);
    for (uint32_t cap : {3u, 2000u, 131072u}) {
      win::HGLOBAL ca = win::GlobalAlloc(win::GHND, cap), cb = win::GlobalAlloc(win::GHND, cap);
      int32_t na = COMPRESSVRL(picture, ca, int16_t(height), nullptr, a.data());
      int32_t nb = COMPRESSPREPAREDVRL(cb, nullptr, a.data());
      EXPECT_EQ(na, nb) << height << " " << cap;
      EXPECT_EQ(bytes_of(ca, na), bytes_of(cb, nb));
      win::GlobalFree(ca);
      win::GlobalFree(cb);
    }
  }
  win::HGLOBAL code = win::GlobalAlloc(win::GHND, 131072);
  // The picture of height 250 is still kept here, so the 0 comes from the null attributes alone.
  EXPECT_EQ(COMPRESSPREPAREDVRL(code, nullptr, nullptr), 0);
  EXPECT_EQ(PREPAREVRL(picture, 8), 0);  // no row: nothing kept
  EXPECT_EQ(COMPRESSPREPAREDVRL(code, nullptr, a.data()), 0);
  // 256 / 16 is 16 rows of 16 macroblocks, which need 256 attributes where the table has 240.
  EXPECT_EQ(PREPAREVRL(picture, 256), 0);
  win::HGLOBAL small = win::GlobalAlloc(win::GHND, 6144);
  // Two rows need 12,288 bytes, twice what this block was given.
  EXPECT_EQ(PREPAREVRL(small, 32), 0);
  win::set_lock_failure(picture, true);
  EXPECT_EQ(PREPAREVRL(picture, 240), 0);
  win::set_lock_failure(picture, false);
  // Keeps a picture again, so that the next 0 can come only from the failed lock on the code
  // block.
  ASSERT_EQ(PREPAREVRL(picture, 240), 1);
  win::set_lock_failure(code, true);
  EXPECT_EQ(COMPRESSPREPAREDVRL(code, nullptr, a.data()), 0);
  win::set_lock_failure(code, false);
  // Counts of zero show that the refused calls, too, left no lock behind.
  EXPECT_EQ(win::GlobalLockCount(picture), 0u);
  EXPECT_EQ(win::GlobalLockCount(code), 0u);
  for (win::HGLOBAL h : {picture, code, small}) win::GlobalFree(h);
}

}  // namespace
