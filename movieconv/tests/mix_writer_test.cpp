/*
 * Checks finished .mix files byte for byte against headers assembled by hand. The fixture creates
 * a movie, appends frames, finishes it and reads the file back, while the helpers build the
 * expected fixed part and index, which each test zero-fills to whole 2048-byte sectors. The writer
 * calls take no handle, so they act on one shared current movie: mix_create comes first, then the
 * appends, then mix_finish or mix_discard.
 */
#include "movieconv/mix_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tch_test_support.h"

namespace movieconv {
namespace {

class MixFile : public testing::ScratchDir {
 protected:
  // Writes a movie of frames of the given sizes (each filled with its own byte) for a
  // chart of `frames` frames; the file's bytes.
  std::string make(int32_t frames, int speed, const std::vector<uint32_t>& sizes) {
    std::string reason;
    EXPECT_TRUE(mix_create(path("m.mix"), frames, speed, reason));
    for (size_t i = 0; i < sizes.size(); ++i) {
      // Frame i is filled with 0xA0 + i, so a test can tell which frame landed at an offset: the
      // third reads back as 0xA2.
      std::vector<uint8_t> code(sizes[i], uint8_t(0xA0 + i));
      EXPECT_TRUE(mix_append_frame(code.data(), sizes[i], reason));
    }
    EXPECT_TRUE(mix_finish());
    return read("m.mix");
  }
};

std::string le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// Low byte of the size first: 1000 is 0x03E8, so type 3 gives E8 03 03 00.
std::string mix_entry(uint16_t size, uint8_t type) { return std::string{char(size), char(size >> 8), char(type), 0}; }

// The 52 bytes before the index.
std::string head(uint8_t fps, uint32_t h, uint32_t d) {
  // The explicit length keeps the NUL, which construction from the bare literal would drop. 4 + 33
  // + 3 bytes and three 32-bit values make 52.
  std::string s("MIX\0", 4);
  s += std::string(33, '\0');
  s += char(15);
  s += char(fps);
  s += '\0';
  return s + le32(h) + le32(d) + le32(0);
}

// The header holds 52 bytes plus four for each frame and for two closing entries. 497 frames give
// 52 + 4 * 499 = 2048, exactly one sector; one more frame spills into a second, and 15857 fill 31
// sectors exactly. The rate is 60 / speed in whole numbers, hence 0 for 61.
TEST(MixLayout, HeaderSectorsAndFrameRate) {
  EXPECT_EQ(mix_header_sectors(0), 1u);
  EXPECT_EQ(mix_header_sectors(497), 1u);
  EXPECT_EQ(mix_header_sectors(498), 2u);
  EXPECT_EQ(mix_header_sectors(15857), 31u);
  int speeds[] = {1, 2, 3, 4, 60, 61};
  uint8_t fps[] = {60, 30, 20, 15, 1, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mix_frames_per_second(speeds[i]), fps[i]);
}

// 1000 + 1000 + 48 = 2048, so the type 4 entry is still written, with size 0.
TEST_F(MixFile, FramesFillingASectorExactlyNeedNoPadding) {
  std::string f = make(3, 2, {1000, 1000, 48});
  ASSERT_EQ(f.size(), 2048u * 2);
  std::string want = head(30, 1, 1) + mix_entry(1000, 3) + mix_entry(1000, 3) + mix_entry(48, 3) + mix_entry(0, 4) + mix_entry(0, 5);
  want.resize(2048, '\0');
  EXPECT_EQ(f.substr(0, 2048), want);
  EXPECT_EQ(f.substr(2048, 1000), std::string(1000, char(0xA0)));
  EXPECT_EQ(f.substr(4048, 48), std::string(48, char(0xA2)));
}

TEST_F(MixFile, HeldPicturesPaddingAndTwoHeaderSectors) {
  // 498 frames in the chart need two header sectors; three copies of one held picture.
  std::string reason;
  ASSERT_TRUE(mix_create(path("m.mix"), 498, 1, reason));
  std::vector<uint8_t> code(700, 0x5A);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(mix_append_frame(code.data(), 700, reason));
  ASSERT_TRUE(mix_finish());
  std::string f = read("m.mix");
  // T = 2100: D = 2, padding 1996 zero bytes.
  ASSERT_EQ(f.size(), 2048u * 4);
  std::string want = head(60, 2, 2) + mix_entry(700, 3) + mix_entry(700, 3) + mix_entry(700, 3) + mix_entry(1996, 4) + mix_entry(0, 5);
  want.resize(4096, '\0');
  EXPECT_EQ(f.substr(0, 4096), want);
  EXPECT_EQ(f.substr(4096, 2100), std::string(2100, char(0x5A)));
  EXPECT_EQ(f.substr(4096 + 2100), std::string(1996, '\0'));
}

TEST_F(MixFile, AMovieStoppedEarlyKeepsItsHeaderSize) {
  // Sized for 600 frames (two sectors), one written.
  std::string f = make(600, 2, {10});
  // The sector count comes from the 600 frames announced: 52 + 4 * 602 = 2460 bytes, so two
  // sectors, although the index now ends after three entries.
  std::string want = head(30, 2, 1) + mix_entry(10, 3) + mix_entry(2038, 4) + mix_entry(0, 5);
  want.resize(4096, '\0');
  EXPECT_EQ(f.substr(0, 4096), want);
  EXPECT_EQ(f.size(), 2048u * 3);
  // No frame at all: an empty data area.
  f = make(5, 2, {});
  want = head(30, 1, 0) + mix_entry(0, 4) + mix_entry(0, 5);
  want.resize(2048, '\0');
  EXPECT_EQ(f, want);
}

TEST_F(MixFile, RefusalsLeaveNoFile) {
  std::string reason;
  EXPECT_FALSE(mix_create(path("big.mix"), kMixMaxFrames + 1, 2, reason));
  EXPECT_EQ(reason, "Frames > 15857");
  EXPECT_FALSE(testing::ScratchDir::read("big.mix").size());
  EXPECT_FALSE(mix_create(path("no/dir/m.mix"), 3, 2, reason));
  // The earlier message must be gone: a path that can't be opened is refused with an empty reason.
  EXPECT_EQ(reason, "");
  EXPECT_TRUE(mix_finish());  // nothing open: nothing to do
  ASSERT_TRUE(mix_create(path("m.mix"), 1, 2, reason));
  // 70000 is more than the 16-bit size of an index entry can hold.
  std::vector<uint8_t> code(70000, 1);
  EXPECT_FALSE(mix_append_frame(code.data(), 70000, reason));
  mix_discard();
  EXPECT_EQ(read("m.mix"), "");
}

}  // namespace
}  // namespace movieconv
