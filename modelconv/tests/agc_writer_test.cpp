/*
 * Drives the AGC writer with small triangles and checks the closed file word by word. The file
 * starts with a 32-bit count of the bytes that follow it, then come packets of a header word, data
 * words and the end word 0xBEEF, padded to an even number of words. Most cases go through the
 * fixture, whose write() makes one file from a list of packet kinds and whose packets() walks the
 * result and checks the framing. The vertex and open-failure cases call the writer directly.
 */
#include "modelconv/agc_writer.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace modelconv {
namespace {

using testing::read_bytes;
using testing::u16_at;
using testing::u32_at;

class AgcWriterTest : public testing::TempDir {
 protected:
  // Writes the triangles of the given kinds (one packet kind per triangle) and returns
  // the file's bytes.
  std::vector<uint8_t> write(const std::vector<uint16_t>& kinds) {
    AgcWriter w;
    EXPECT_TRUE(agc_open(w, path("t.agc")));
    // The colour rises by one per triangle, so a test can tell from a colour word which triangle
    // it is looking at.
    uint16_t color = 0x0501;
    for (uint16_t kind : kinds) {
      const Vector p[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
      const Vector n{0, 0, 2};
      // Data words per triangle: flat 3 x (colour + vertex) = 12, smooth 3 x (colour + vertex +
      // normal) = 21, facet 3 vertices + colour + normal = 13.
      switch (kind) {
        case AGC_FLAT:
          agc_begin_packet(w, kind, AGC_FLAT_LIMIT);
          for (const Vector& v : p) {
            agc_put_color(w, color);
            agc_put_vertex(w, v);
          }
          break;
        case AGC_SMOOTH:
          agc_begin_packet(w, kind, AGC_SMOOTH_LIMIT);
          for (const Vector& v : p) {
            agc_put_color(w, color);
            agc_put_vertex(w, v);
            agc_put_normal(w, n);
          }
          break;
        default:
          agc_begin_packet(w, kind, AGC_FACET_LIMIT);
          agc_put_vertex(w, p[0]);
          agc_put_vertex(w, p[1]);
          agc_put_color(w, color);
          agc_put_vertex(w, p[2]);
          agc_put_normal(w, n);
      }
      ++color;
    }
    EXPECT_TRUE(agc_close(w));
    return read_bytes(path("t.agc"));
  }

  // Offsets of the packets of a file, checked for their layout.
  std::vector<size_t> packets(const std::vector<uint8_t>& b) {
    std::vector<size_t> at;
    // The count leaves out its own four bytes.
    EXPECT_EQ(u32_at(b, 0), b.size() - 4);
    size_t pos = 4;
    while (pos < b.size()) {
      at.push_back(pos);
      // The low byte of the header counts the header itself plus the data words, so it is also the
      // index of the end word. One flat triangle gives 1 + 12 = 13 (0x0D).
      const int n = u16_at(b, pos) & 0xFF;
      EXPECT_EQ(u16_at(b, pos + 2 * n), 0xBEEF);
      // An even n leaves n + 1 words, an odd number, so a zero word follows the end word: a facet
      // with n = 14 takes 16 words, 32 bytes.
      size_t words = n + 1 + (n % 2 == 0 ? 1 : 0);
      if (n % 2 == 0) {
        EXPECT_EQ(u16_at(b, pos + 2 * n + 2), 0);
      }
      pos += 2 * words;
    }
    EXPECT_EQ(pos, b.size());
    return at;
  }
};

TEST_F(AgcWriterTest, EmptyFileIsTheZeroCount) {
  EXPECT_EQ(write({}), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(AgcWriterTest, OneFlatTriangleWordByWord) {
  const std::vector<uint8_t> b = write({AGC_FLAT});
  ASSERT_EQ(b.size(), 32u);
  EXPECT_EQ(u32_at(b, 0), 28u);
  const uint16_t expected[] = {0x200D, 0x0501, 2, 3, 1, 0x0501, 5, 6, 4, 0x0501, 8, 9, 7, 0xBEEF};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(u16_at(b, 4 + 2 * i), expected[i]) << i;
}

TEST_F(AgcWriterTest, OneTriangleOfEachKind) {
  struct Case {
    uint16_t kind;
    uint16_t header;
    size_t packet_bytes;
  } cases[] = {{AGC_FLAT, 0x200D, 28}, {AGC_SMOOTH, 0x2116, 48}, {AGC_FACET, 0x220E, 32}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> b = write({c.kind});
    ASSERT_EQ(b.size(), 4 + c.packet_bytes) << c.kind;
    EXPECT_EQ(u16_at(b, 4), c.header);
    packets(b);
  }
  // The smooth normal (0, 0, 2) normalised: words y, z, x = 0, 32767, 0.
  const std::vector<uint8_t> smooth = write({AGC_SMOOTH});
  // After the header come the colour (word 1) and the vertex (words 2 to 4), so the normal starts
  // at word 5.
  EXPECT_EQ(u16_at(smooth, 4 + 2 * 5), 0);
  EXPECT_EQ(u16_at(smooth, 4 + 2 * 6), 32767);
  EXPECT_EQ(u16_at(smooth, 4 + 2 * 7), 0);
  // Facet: V, V, c, V, N.
  const std::vector<uint8_t> facet = write({AGC_FACET});
  EXPECT_EQ(u16_at(facet, 4 + 2 * 7), 0x0501);
  EXPECT_EQ(u16_at(facet, 4 + 2 * 12), 32767);
}

TEST_F(AgcWriterTest, FullPacketsSplitOnTriangleBoundaries) {
  // 21 flat triangles give 21 x 12 + 1 = 253 (0xFD); a 22nd would need 265, more than the low byte
  // can hold.
  const std::vector<uint8_t> flat = write(std::vector<uint16_t>(22, AGC_FLAT));
  auto at = packets(flat);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(u16_at(flat, at[0]), 0x20FD);
  EXPECT_EQ(at[1] - at[0], 508u);
  EXPECT_EQ(u16_at(flat, at[1]), 0x200D);
  EXPECT_EQ(u16_at(flat, at[1] + 2), 0x0501 + 21);  // the 22nd triangle's colour

  // 19 facets give 19 x 13 + 1 = 248 (0xF8), even, hence 250 words or 500 bytes; a 20th would make
  // 261.
  const std::vector<uint8_t> facet19 = write(std::vector<uint16_t>(19, AGC_FACET));
  ASSERT_EQ(packets(facet19).size(), 1u);
  EXPECT_EQ(u16_at(facet19, 4), 0x22F8);
  EXPECT_EQ(facet19.size(), 4u + 500u);
  EXPECT_EQ(packets(write(std::vector<uint16_t>(20, AGC_FACET))).size(), 2u);

  // 12 smooth triangles give 12 x 21 + 1 = 253, so the 13th opens a second packet.
  const std::vector<uint8_t> smooth = write(std::vector<uint16_t>(13, AGC_SMOOTH));
  auto sat = packets(smooth);
  ASSERT_EQ(sat.size(), 2u);
  EXPECT_EQ(u16_at(smooth, sat[0]), 0x21FD);
}

TEST_F(AgcWriterTest, PacketsCloseWhenTheKindChanges) {
  // The last flat triangle does not rejoin the first packet, since a packet once closed stays
  // closed.
  EXPECT_EQ(packets(write({AGC_FLAT, AGC_FACET, AGC_FLAT})).size(), 3u);
  EXPECT_EQ(packets(write({AGC_FLAT, AGC_FLAT})).size(), 1u);
  EXPECT_EQ(packets(write({AGC_SMOOTH, AGC_SMOOTH, AGC_FACET})).size(), 2u);
}

TEST_F(AgcWriterTest, VertexWordsTruncateAndWrap) {
  AgcWriter w;
  ASSERT_TRUE(agc_open(w, path("v.agc")));
  agc_begin_packet(w, AGC_FACET, AGC_FACET_LIMIT);
  agc_put_vertex(w, Vector{-2.9, 40000.7, 16384.0});  // words y, z, x
  agc_put_vertex(w, Vector{-0.5, 0.99, -16384.2});
  agc_put_normal(w, Vector{0, 0, 0});                 // a zero normal stays zero
  agc_put_normal(w, Vector{3, -4, 0});
  ASSERT_TRUE(agc_close(w));
  const std::vector<uint8_t> b = read_bytes(path("v.agc"));
  // Vertex parts are cut toward zero and kept to 16 bits: 40000.7 becomes 0x9C40 and -2.9 becomes
  // 0xFFFE. Normals are scaled by 32767 after normalising: -0.8 gives -26213.6, cut to -26213, and
  // 0.6 gives 19660.
  const uint16_t expected[] = {0x9C40, 0x4000, 0xFFFE, 0, 0xC000, 0,
                               0,      0,      0,      static_cast<uint16_t>(-26213), 0, 19660};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(u16_at(b, 6 + 2 * i), expected[i]) << i;
}

TEST_F(AgcWriterTest, UncreatableFileIsReported) {
  AgcWriter w;
  EXPECT_FALSE(agc_open(w, path("missing/t.agc")));
}

}  // namespace
}  // namespace modelconv
