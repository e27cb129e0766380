#include "movieconv/walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movieconv/timechart.h"

namespace movieconv {
namespace {

TimechartEntry pic(const char* name, int first = 0, int last = 0, int step = 1, int wait = 1, int speed = 2) {
  TimechartEntry e;
  e.name = name;
  e.kind = ENTRY_PICTURE;
  e.first = int16_t(first);
  e.last = int16_t(last);
  e.step = int16_t(step);
  e.wait = int16_t(wait);
  e.speed = int16_t(speed);
  return e;
}
TimechartEntry rep(int count) {
  TimechartEntry e;
  e.kind = ENTRY_REP;
  e.first = int16_t(count);
  return e;
}
TimechartEntry endrep() {
  TimechartEntry e;
  e.kind = ENTRY_ENDREP;
  return e;
}
TimechartEntry voice(const char* name, int channel) {
  TimechartEntry e;
  e.kind = ENTRY_VOICE;
  e.name = name;
  e.first = int16_t(channel);
  return e;
}

void set_table(const std::vector<TimechartEntry>& entries) {
  timechart().count = 0;
  for (const TimechartEntry& e : entries) ASSERT_EQ(insert_entry(e, timechart().count), 1);
}

std::vector<std::string> walk_names() {
  std::vector<std::string> names;
  for_each_frame([&](const std::string& f, int16_t, int16_t) {
    names.push_back(f);
    return true;
  }, nullptr);
  return names;
}

class Walk : public ::testing::Test {
 protected:
  void SetUp() override { set_picture_ext("BMP"); }
  void TearDown() override { set_picture_ext("PIC"); }
};

TEST_F(Walk, RepeatedBlocks) {
  using Names = std::vector<std::string>;
  struct Case {
    std::vector<TimechartEntry> table;
    Names names;
  } cases[] = {
      {{rep(3), pic("P1"), endrep()}, {"P1", "P1", "P1"}},
      {{rep(1), pic("P1"), endrep()}, {"P1"}},
      {{pic("P1"), endrep()}, {"P1"}},
      {{rep(-4), pic("P1"), endrep()}, {"P1"}},
      {{rep(2), pic("P1"), rep(2), pic("P2"), endrep(), pic("P3"), endrep()},
       {"P1", "P2", "P2", "P3", "P1", "P2", "P2", "P3"}},
  };
  for (const Case& c : cases) {
    set_table(c.table);
    EXPECT_EQ(walk_names(), c.names);
  }
}

TEST_F(Walk, SixteenLevelsAtMost) {
  // Seventeen nested blocks: the innermost REP (3) is ignored, so its ENDREP ends a
  // pass of the sixteenth block; each of the sixteen plays twice.
  std::vector<TimechartEntry> t;
  for (int i = 0; i < 16; ++i) t.push_back(rep(2));
  t.push_back(rep(3));
  t.push_back(pic("P1"));
  for (int i = 0; i < 17; ++i) t.push_back(endrep());
  set_table(t);
  EXPECT_EQ(walk_names().size(), size_t(1) << 16);
  EXPECT_EQ(count_frames(), 1 << 16);
}

TEST_F(Walk, NamesRangesAndSteps) {
  using Names = std::vector<std::string>;
  struct Case {
    TimechartEntry entry;
    Names names;
  } cases[] = {
      {pic("pic", 1, 3), {"pic001.BMP", "pic002.BMP", "pic003.BMP"}},
      {pic("pic", 3, 1, -1), {"pic003.BMP", "pic002.BMP", "pic001.BMP"}},
      {pic("pic", 1, 9, 4), {"pic001.BMP", "pic005.BMP", "pic009.BMP"}},
      {pic("pic", 9, 1, 4), {"pic009.BMP", "pic008.BMP", "pic007.BMP", "pic006.BMP", "pic005.BMP",
                             "pic004.BMP", "pic003.BMP", "pic002.BMP", "pic001.BMP"}},
      {pic("p", 32760, 32767, 5), {"p32760.BMP", "p32765.BMP"}},
      {pic("p", -32763, -32768, -5), {"p-32763.BMP", "p-32768.BMP"}},
      {pic("pic", 12, 12), {"pic012.BMP"}},
      {pic("picture"), {"picture.BMP"}},
      {pic("pict"), {"pict"}},
      {pic("pic.x"), {"pic.x"}},
      {pic("name.abc"), {"name.abc"}},
      {pic("name.abcd"), {"name.abcd.BMP"}},
  };
  for (const Case& c : cases) {
    set_table({c.entry});
    EXPECT_EQ(walk_names(), c.names) << c.entry.name;
  }
}

TEST_F(Walk, FrameCountsFirstPictureAndVoices) {
  set_table({voice("v.voc", 2), pic("a", 0, 0, 1, 2, 3), pic("b", 0, 0, 1, -3), pic("c", 1, 3, 1, 3),
             rep(2), pic("d", 0, 0, 1, 0), endrep()});
  EXPECT_EQ(count_frames(), 2 + 9);
  EXPECT_EQ(first_picture_name(), "a");
  EXPECT_EQ(first_picture_speed(), 3);
  std::vector<std::pair<std::string, int>> voices;
  std::vector<std::pair<int, int>> holds;
  for_each_frame([&](const std::string&, int16_t w, int16_t s) {
    holds.push_back({w, s});
    return true;
  }, [&](const std::string& n, int16_t ch) { voices.push_back({n, ch}); });
  EXPECT_EQ(voices, (std::vector<std::pair<std::string, int>>{{"v.voc", 2}}));
  EXPECT_EQ(holds.front(), std::make_pair(2, 3));
  EXPECT_EQ(holds.size(), 7u);

  set_table({pic("seq", 7, 9)});
  EXPECT_EQ(first_picture_name(), "seq007.BMP");
  set_table({voice("only", 4)});
  EXPECT_EQ(first_picture_speed(), 0);
  EXPECT_EQ(first_picture_name(), "");
  EXPECT_EQ(count_frames(), 0);
}

TEST_F(Walk, StopsWhenAskedAndOnBlocksWithoutPictures) {
  set_table({rep(30000), rep(30000), rep(30000), voice("v", 1), endrep(), endrep(), endrep(), pic("p", 1, 5)});
  int calls = 0;
  for_each_frame([&](const std::string&, int16_t, int16_t) { return ++calls < 3; }, nullptr);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(count_frames(), 5);
  // A huge chart stops counting once it passes what a movie can hold.
  set_table({rep(30000), rep(30000), pic("p"), endrep(), endrep()});
  EXPECT_GT(count_frames(), kFrameCountCap);
}

TEST_F(Walk, ExtensionsLongerThanTheirFieldAreRefused) {
  EXPECT_TRUE(set_picture_ext("ppm"));
  EXPECT_FALSE(set_picture_ext("0123456789abcdef"));
  EXPECT_EQ(get_picture_ext(), "ppm");
}

}  // namespace
}  // namespace movieconv
