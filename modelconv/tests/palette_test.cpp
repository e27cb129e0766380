#include "modelconv/palette.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "test_support.h"

namespace modelconv {
namespace {

using testing::grey;
using testing::make_atr;

// Full intensity: colours and light values are fixed point with 32768 as 1.0, so 8192 is 0.25 and
// 16384 is 0.5.
constexpr int32_t ONE = 32768;

TEST(Palette, NewTableHoldsOnlyBlackAtEntryZero) {
  ColorTable t;
  EXPECT_EQ(color_table_init(t, PaletteSettings{}), 1);
  EXPECT_EQ(t.color[0], 0x0088);
  // Even black packs to 0x0088, so a plain 0 marks a cell that has not been written. Later cases
  // rely on this to find where a ramp ends.
  for (int i = 1; i < PALETTE_SIZE; ++i) ASSERT_EQ(t.color[i], 0) << i;
  EXPECT_EQ(t.used, 0);
  EXPECT_EQ(t.limit, 512);
}

TEST(Palette, RgbToYuvWordsOfThePrimaries) {
  struct Case {
    FixVector rgb;
    uint16_t word;
  } cases[] = {
      {{0, 0, 0}, 0x0088},         {{ONE, ONE, ONE}, 0xFF88}, {{16384, 16384, 16384}, 0x7F88},
      {{ONE, 0, 0}, 0x4C5F},       {{0, ONE, 0}, 0x9621},     {{0, 0, ONE}, 0x1DF6},
      {{-ONE, -ONE, -ONE}, 0x0087}, {{4 * ONE, 0, 0}, 0xFF0F},
  };
  // The high byte is the luminance, and the low byte holds two 4-bit colour parts that are both 8
  // for black, mid grey and white. The luminances of the primaries add up to that of white: 0x4C +
  // 0x96 + 0x1D = 0xFF.
  for (const Case& c : cases)
    EXPECT_EQ(yuv_pack(rgb_to_yuv(c.rgb)), c.word) << c.rgb.x << " " << c.rgb.y << " " << c.rgb.z;
  // Components are limited to 0..32768.
  FixVector y = rgb_to_yuv(FixVector{4 * ONE, 4 * ONE, 4 * ONE});
  EXPECT_EQ(y.x, ONE);
}

// A white attribute lit with ambient 0.25 and diffuse 0.5, ICM 5 with the default
// weights: lower ramp I 0..10, blend 11..15, white at 16 (values worked out by hand).
TEST(Palette, ShadedColumnWithDefaultWeights) {
  ColorTable t;
  color_table_init(t, PaletteSettings{});
  toolkit::Atr a = make_atr("paint", grey(ONE), grey(8192), grey(16384));
  ASSERT_EQ(color_table_add(t, &a), 1);
  auto at = [&](int I) { return t.color[(I << 4) | 1]; };
  EXPECT_EQ(at(0), 0x3F88);   // grey 8192
  EXPECT_EQ(at(5), 0x7F88);   // grey 16384
  EXPECT_EQ(at(10), 0xBF88);  // grey 24576, full diffuse
  EXPECT_EQ(at(11), 0xCA88);  // (5 x 24576 + 32768) / 6 = 25941
  EXPECT_EQ(at(13), 0xDF88);  // (3 x 24576 + 3 x 32768) / 6 = 28672
  EXPECT_EQ(at(16), 0xFF88);  // white
  for (int I = 17; I < 32; ++I) EXPECT_EQ(at(I), 0) << I;
  EXPECT_EQ(color_index(t, &a), 0x0501);
  EXPECT_EQ(t.slot[0].I, 10);
  EXPECT_EQ(t.slot[0].C, 1);
  EXPECT_EQ(yuv_pack(t.slot[0].yuv), 0xBF88);
  // The next shaded attribute takes column 2.
  toolkit::Atr b = make_atr("glass", grey(ONE), grey(8192), grey(16384));
  // Both attributes have the same colour and light values and still get separate columns, so ramps
  // are not shared by colour.
  ASSERT_EQ(color_table_add(t, &b), 1);
  EXPECT_EQ(color_index(t, &b), 0x0502);
  EXPECT_EQ(t.color[(10 << 4) | 2], 0xBF88);
}

// The expected bounds fit 16 x weight sum / 0x7FFF, rounded down. With the defaults, 0x5555 gives
// 10 and adding 0x2AAA gives 16. In the second row ambient gives 2, ambient plus diffuse 16, and
// all three 32, one more than imax.
TEST(Palette, RampRangesFollowTheWeights) {
  struct Case {
    int16_t amb, dif, spc;
    int lit_from, lit_to, white;
  } cases[] = {
      {0x0000, 0x5555, 0x2aaa, 0, 10, 16},  // the defaults
      {0x1000, 0x6fff, 0x7fff, 2, 16, 31},  // the -agd weights: top 32 held to imax
      {0x0000, 0x5555, 0x0000, 0, 10, 10},  // no specular: full light ends white
      {0x7fff, 0x0000, 0x0000, 16, 16, 16},
  };
  for (const Case& c : cases) {
    PaletteSettings s;
    s.amb = c.amb;
    s.dif = c.dif;
    s.spc = c.spc;
    ColorTable t;
    color_table_init(t, s);
    toolkit::Atr a = make_atr("a", grey(ONE), grey(8192), grey(16384));
    ASSERT_EQ(color_table_add(t, &a), 1);
    for (int I = 0; I < 32; ++I) {
      uint16_t w = t.color[(I << 4) | 1];
      if (I == c.white)
        EXPECT_EQ(w, 0xFF88) << I;
      else if (I < c.lit_from || I > c.white)
        EXPECT_EQ(w, 0) << I;
      else
        EXPECT_NE(w, 0) << I;
    }
    EXPECT_EQ(t.slot[0].I, c.lit_to);
  }
}

// The readers deliver any 32-bit colour and light value; the ramps of extreme ones
// saturate instead of overflowing: a product of one sign ends as the largest grey, of
// mixed signs as the smallest, with the default and the -agd weights.
TEST(Palette, ExtremeAttributeValuesSaturate) {
  constexpr int32_t LO = INT32_MIN, HI = INT32_MAX;
  const uint16_t top = yuv_pack(rgb_to_yuv(grey(HI))), bottom = yuv_pack(rgb_to_yuv(grey(LO)));
  struct Case {
    int32_t col, amb, dif;
    bool positive;
  } cases[] = {
      {LO, LO, LO, true}, {HI, HI, HI, true}, {LO, HI, HI, false}, {HI, LO, LO, false},
  };
  for (bool agd : {false, true}) {
    PaletteSettings s;
    if (agd) {
      s.amb = 0x1000;
      s.dif = 0x6fff;
      s.spc = 0x7fff;
    }
    for (const Case& c : cases) {
      ColorTable t;
      color_table_init(t, s);
      toolkit::Atr a = make_atr("x", grey(c.col), grey(c.amb), grey(c.dif));
      ASSERT_EQ(color_table_add(t, &a), 1);
      const uint16_t word = c.positive ? top : bottom;
      for (int I = agd ? 2 : 0; I <= t.slot[0].I; ++I)
        EXPECT_EQ(t.color[(I << 4) | 1], word) << c.col << " " << c.amb << " " << I;
      EXPECT_EQ(yuv_pack(t.slot[0].yuv), word) << c.col << " " << c.amb;
    }
  }
}

TEST(Palette, UnshadedCellsFillColumnsFromTheTopDown) {
  ColorTable t;
  color_table_init(t, PaletteSettings{});
  // A deque does not move its elements on push_back, so the addresses given to the table still
  // belong to the same attributes when they are looked up.
  std::deque<toolkit::Atr> atrs;
  for (int i = 0; i < 34; ++i) {
    atrs.push_back(make_atr(("u" + std::to_string(i)).c_str(), FixVector{ONE, 0, 0}, grey(ONE)));
    ASSERT_EQ(color_table_add(t, &atrs.back()), 1) << i;
  }
  EXPECT_EQ(color_index(t, &atrs[0]), (0 << 7) | 15);
  EXPECT_EQ(color_index(t, &atrs[1]), (1 << 7) | 15);
  EXPECT_EQ(color_index(t, &atrs[31]), (31 << 7) | 15);
  // The 33rd cell opens column 14, since I 0..31 of column 15 are used up.
  EXPECT_EQ(color_index(t, &atrs[32]), (0 << 7) | 14);
  EXPECT_EQ(color_index(t, &atrs[33]), (1 << 7) | 14);
  EXPECT_EQ(t.color[(31 << 4) | 15], 0x4C5F);
  EXPECT_EQ(t.color[(1 << 4) | 14], 0x4C5F);
  EXPECT_EQ(t.used, 34);
}

TEST(Palette, ShadedAndUnshadedMeetInTheMiddle) {
  ColorTable t;
  color_table_init(t, PaletteSettings{});
  std::deque<toolkit::Atr> atrs;
  for (int i = 0; i < 15; ++i) {
    atrs.push_back(make_atr(("s" + std::to_string(i)).c_str(), grey(ONE), grey(8192), grey(16384)));
    ASSERT_EQ(color_table_add(t, &atrs.back()), 1) << i;
  }
  toolkit::Atr u = make_atr("u", grey(ONE), grey(ONE));
  // The shaded attributes hold columns 1..15, so no cell is left. A refusal returns 0 and leaves
  // the count alone, and color_index then answers 0, the black entry.
  EXPECT_EQ(color_table_add(t, &u), 0);
  EXPECT_EQ(t.used, 15);
  EXPECT_EQ(color_index(t, &u), 0);

  // A shaded column is refused once unshaded cells have begun in it.
  ColorTable t2;
  PaletteSettings narrow;
  narrow.cmax = 2;
  color_table_init(t2, narrow);
  toolkit::Atr u1 = make_atr("u1", grey(ONE), grey(ONE));
  toolkit::Atr s1 = make_atr("s1", grey(ONE), grey(8192), grey(16384));
  toolkit::Atr s2 = make_atr("s2", grey(ONE), grey(8192), grey(16384));
  ASSERT_EQ(color_table_add(t2, &u1), 1);  // cell (0, 2)
  ASSERT_EQ(color_table_add(t2, &s1), 1);  // column 1
  EXPECT_EQ(color_table_add(t2, &s2), 0);  // column 2 is partly taken
}

// Index mode: plain indices 1, 2, 3 ... with each attribute's own colour.
TEST(Palette, IndexModeUsesIndicesInOrder) {
  PaletteSettings s;
  s.icm = 0;
  s.cmin = 1;
  s.cmax = 511;
  s.imin = 0;
  s.imax = 0;
  ColorTable t;
  color_table_init(t, s);
  toolkit::Atr red = make_atr("red", FixVector{ONE, 0, 0}, grey(8192), grey(16384));
  toolkit::Atr green = make_atr("green", FixVector{0, ONE, 0}, grey(ONE));
  toolkit::Atr blue = make_atr("blue", FixVector{0, 0, ONE});
  // Index mode writes one entry per attribute whatever its light values, although red would need a
  // ramp in the other modes.
  for (toolkit::Atr* a : {&red, &green, &blue}) ASSERT_EQ(color_table_add(t, a), 1);
  EXPECT_EQ(t.color[1], 0x4C5F);
  EXPECT_EQ(t.color[2], 0x9621);
  EXPECT_EQ(t.color[3], 0x1DF6);
  EXPECT_EQ(t.color[4], 0);
  EXPECT_EQ(color_index(t, &red), 1);
  EXPECT_EQ(color_index(t, &blue), 3);

  std::deque<toolkit::Atr> more;
  for (int i = 4; i <= 511; ++i) {
    more.push_back(make_atr(("a" + std::to_string(i)).c_str(), grey(ONE)));
    ASSERT_EQ(color_table_add(t, &more.back()), 1) << i;
  }
  EXPECT_EQ(color_index(t, &more.back()), 511);
  toolkit::Atr last = make_atr("one_too_many", grey(ONE));
  EXPECT_EQ(color_table_add(t, &last), 0);
  EXPECT_EQ(t.used, 511);
  EXPECT_EQ(t.color[0], 0x0088);
}

TEST(Palette, SameNameIsPlacedOnce) {
  ColorTable t;
  color_table_init(t, PaletteSettings{});
  toolkit::Atr first = make_atr("Paint", grey(ONE), grey(8192), grey(16384));
  // Apart from the case of its name, this attribute differs in colour and light. Placed
  // separately, it would take the unshaded cell (0, 15), which is color[15]; instead it gets the
  // index of the first one's ramp.
  toolkit::Atr second = make_atr("PAINT", FixVector{ONE, 0, 0}, grey(ONE));
  ASSERT_EQ(color_table_add(t, &first), 1);
  ASSERT_EQ(color_table_add(t, &second), 1);
  EXPECT_EQ(t.used, 1);
  EXPECT_EQ(color_index(t, &second), 0x0501);
  EXPECT_EQ(t.color[15], 0);
}

TEST(Palette, ColumnsWithLowBitsZeroAreSkipped) {
  PaletteSettings s;
  s.icm = 3;  // C has 6 bits: columns 1..63 without 16, 32, 48
  s.cmax = 63;
  s.imax = 7;
  ColorTable t;
  color_table_init(t, s);
  std::deque<toolkit::Atr> atrs;
  for (int i = 0; i < 16; ++i) {
    atrs.push_back(make_atr(("s" + std::to_string(i)).c_str(), grey(ONE), grey(8192), grey(16384)));
    ASSERT_EQ(color_table_add(t, &atrs.back()), 1);
  }
  EXPECT_EQ(t.slot[14].C, 15);
  // Slots 0..14 hold columns 1..15, and the sixteenth attribute passes over 16, whose low four
  // bits are zero.
  EXPECT_EQ(t.slot[15].C, 17);
  for (int I = 0; I < 8; ++I) EXPECT_EQ(t.color[(I << 6) | 16], 0);
}

// The capacity a layout reports is what the table really takes: unshaded attributes until
// the cells run out, and shaded ones until the columns do.
TEST(Palette, CapacityIsWhatTheTableTakes) {
  struct Case {
    int16_t icm, cmin, cmax, imin, imax;
    int cells, columns;
  } cases[] = {
      {5, 1, 15, 0, 31, 480, 15},  // the defaults
      {3, 1, 63, 0, 7, 480, 60},   {4, 1, 31, 0, 15, 480, 30}, {6, 1, 7, 0, 63, 448, 7},
      {5, 0, 15, 0, 31, 480, 15},  {5, 3, 9, 4, 11, 56, 7},    {6, 1, 1, 0, 63, 64, 1},
      {0, 1, 511, 0, 0, 511, 0},   {0, 5, 63, 0, 0, 59, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "icm " << c.icm << " c " << c.cmin << ".." << c.cmax << " i "
                                    << c.imin << ".." << c.imax);
    const PaletteSettings s{c.icm, c.cmin, c.cmax, c.imin, c.imax};
    const PaletteCapacity room = palette_capacity(s);
    EXPECT_EQ(room.cells, c.cells);
    EXPECT_EQ(room.columns, c.columns);
    for (bool shaded : {false, true}) {
      if (shaded && c.icm == 0) continue;
      ColorTable t;
      color_table_init(t, s);
      std::deque<toolkit::Atr> atrs;
      int placed = 0;
      for (;; ++placed) {
        const std::string name = "a" + std::to_string(placed);
        atrs.push_back(shaded ? make_atr(name.c_str(), grey(ONE), grey(8192), grey(16384))
                              : make_atr(name.c_str(), grey(ONE), grey(ONE)));
        if (!color_table_add(t, &atrs.back())) break;
      }
      EXPECT_EQ(placed, shaded ? c.columns : c.cells) << (shaded ? "shaded" : "unshaded");
    }
  }
}

}  // namespace
}  // namespace modelconv
