// The preview's packet buffer and triangle order: packets closed at the AGC limits,
// the buffer sent whenever less than one packet's room is left, the strip order of
// the triangles and its mirror.
#include <cmath>

#include "boardlink/tests/fake_driver.h"
#include "modelconv/agc_writer.h"
#include "modelconv/preview.h"
#include "modelconv/tests/test_support.h"
#include "platform/dos/services.h"

namespace modelconv {
namespace {

using Tri = std::array<int, 3>;

TEST(PreviewStrip, TrianglesInStripOrder) {
  EXPECT_EQ(strip_triangles(3), (std::vector<Tri>{{2, 0, 1}}));
  EXPECT_EQ(strip_triangles(4), (std::vector<Tri>{{3, 0, 2}, {2, 0, 1}}));
  EXPECT_EQ(strip_triangles(5), (std::vector<Tri>{{4, 0, 3}, {3, 0, 1}, {3, 1, 2}}));
  EXPECT_EQ(strip_triangles(6), (std::vector<Tri>{{5, 0, 4}, {4, 0, 1}, {4, 1, 3}, {3, 1, 2}}));
  for (int m = 3; m < 40; ++m) EXPECT_EQ(strip_triangles(m).size(), static_cast<size_t>(m - 2));
}

// An unshaded (flat) polygon of m points on a circle in the z = 0 plane, sized so that
// its vertex words are plain coordinates at the identity transform.
class PreviewBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    preview_state() = PreviewState{};
    agc_buf_alloc(AGC_BUF_SIZE);
    agc_buf_reset();
    atr = testing::make_atr("lamp", testing::grey(0x8000), testing::grey(0x8000));
    color_table_init(colors, PaletteSettings{});
    color_table_add(colors, &atr);
    mat_identity(I);
  }
  toolkit::SufObject& flat_polygon(int m) {
    toolkit::SufObject& o = scene.object("disc", {"lamp"});
    std::vector<Vector> pts;
    for (int i = 0; i < m; ++i) {
      const double a = 2 * M_PI * i / m;
      pts.push_back(Vector{1000 + 900 * std::cos(a), 1000 + 900 * std::sin(a), 0});
    }
    scene.poly(o, toolkit::PRIM_POLY, &atr, 0, pts);
    return o;
  }
  uint16_t word_at(uint32_t byte) const { return testing::u16_at(preview_state().agc.buffer, byte); }

  toolkit::Atr atr;
  ColorTable colors;
  Matrix I;
  testing::SceneBuilder scene;
};

TEST_F(PreviewBuffer, TwentyTwoFlatTrianglesMakeTwoPackets) {
  toolkit::SufObject& o = flat_polygon(24);
  EXPECT_EQ(preview_group(colors, o, I, I, 1, 0, toolkit::PRIM_POLY), 22);
  const AgcBuffer& a = preview_state().agc;
  EXPECT_EQ(a.used, 508u + 28u);
  EXPECT_EQ(word_at(0), 0x20FD);            // 21 triangles: n = 253, no zero word
  EXPECT_EQ(word_at(2 * 253), AGC_END_WORD);
  EXPECT_EQ(word_at(508), 0x200D);          // 1 triangle: n = 13
  EXPECT_EQ(word_at(508 + 2 * 13), AGC_END_WORD);
  EXPECT_EQ(preview_state().total, 0u);     // nothing sent yet
}

TEST_F(PreviewBuffer, EvenPacketGetsAZeroWord) {
  // Facet triangles are 13 words: two give n = 27 (odd); a smooth one gives n = 22.
  toolkit::SufObject& o = scene.object("tri", {"paint"});
  toolkit::Atr paint = testing::make_atr("paint", testing::grey(0x4000));
  color_table_add(colors, &paint);
  scene.poly(o, toolkit::PRIM_SHADE, &paint, 0, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}},
             {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
  EXPECT_EQ(preview_group(colors, o, I, I, 1, 0, toolkit::PRIM_SHADE), 1);
  EXPECT_EQ(word_at(0), 0x2116);
  EXPECT_EQ(word_at(2 * 22), AGC_END_WORD);
  EXPECT_EQ(word_at(2 * 23), 0);
  EXPECT_EQ(preview_state().agc.used, 48u);
}

TEST_F(PreviewBuffer, MirroredQuadReversesEachTriangle) {
  toolkit::SufObject& o = scene.object("quad", {"lamp"});
  scene.poly(o, toolkit::PRIM_POLY, &atr, 0, {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}});
  preview_group(colors, o, I, I, 0, 0, toolkit::PRIM_POLY);
  // Words of a flat triangle: c y z x, three times; x is the fourth word of each vertex.
  std::vector<uint16_t> xs;
  for (int t = 0; t < 2; ++t)
    for (int v = 0; v < 3; ++v) xs.push_back(word_at(2 * (1 + 12 * t + 4 * v + 3)));
  EXPECT_EQ(xs, (std::vector<uint16_t>{40, 30, 10, 30, 20, 10}));  // (3,2,0), (2,1,0)
}

TEST_F(PreviewBuffer, EightHundredFortyOneTrianglesFlushBeforeThe41stPacket) {
  fake::FakeBoard board;
  fake::Installed installed(board);
  PreviewState& s = preview_state();
  s.handle = dos::handle_open("KXPIO$", dos::Access::ReadWrite);
  s.open = true;
  s.next_address = 0x40004;
  toolkit::SufObject& o = flat_polygon(843);
  EXPECT_EQ(preview_group(colors, o, I, I, 1, 0, toolkit::PRIM_POLY), 841);
  ASSERT_EQ(board.calls.size(), 3u);  // the packet and two pieces of 20320 bytes
  EXPECT_EQ(board.calls[0].bytes, (std::vector<uint8_t>{4, 0x60, 0x4F, 0, 0, 4, 0, 4, 0}));
  EXPECT_EQ(board.calls[1].asked + board.calls[2].asked, 20320u);
  agc_buf_flush();
  ASSERT_EQ(board.calls.size(), 5u);
  EXPECT_EQ(board.calls[3].bytes, (std::vector<uint8_t>{4, 28, 0, 0, 0, 0x64, 0x4F, 4, 0}));
  EXPECT_EQ(s.total, 20320u + 28u);
  dos::handle_close(s.handle);
  preview_state() = PreviewState{};
}

}  // namespace
}  // namespace modelconv
