/*
 * Checks the walk over a chart on tables built in memory, with no chart file involved. set_table
 * fills the shared table, for_each_frame then reports pictures and voices through callbacks, and
 * the tests compare these and the frame counts with fixed lists. One test instead compares
 * thousands of random tables with model_walk, a second and simpler form of the same rules. The
 * picture extension is shared state too, so the fixture sets it to BMP before each test and to PIC
 * afterwards.
 */
#include "movieconv/walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movieconv/timechart.h"

namespace movieconv {
namespace {

// With first and last both 0 the entry is a single picture without a number. The default wait of 1
// and speed of 2 are those read_timechart starts with.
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

// Setting the count to 0 is enough to start over, since each insert at the count then appends. The
// function returns void because ASSERT_EQ can only be used in such functions.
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
  // A count of 1 or below plays the block once, and an ENDREP without a REP has no effect. In the
  // last table the inner block doubles P2 within each of two outer passes, so one pass has four
  // names and the walk eight.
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
  // The first sixteen ENDREPs serve the sixteen open blocks; the seventeenth finds none open and
  // changes nothing.
  for (int i = 0; i < 17; ++i) t.push_back(endrep());
  set_table(t);
  EXPECT_EQ(walk_names().size(), size_t(1) << 16);
  EXPECT_EQ(count_frames(), 1 << 16);
}

TEST_F(Walk, NamesRangesAndSteps) {
  using Names = std::vector<std::string>;
  // A step against the direction counts as one, so 9 down to 1 with step 4 visits all nine
  // numbers. After 32765 a step of 5 would leave the 16-bit range, and the walk has to end there
  // instead of wrapping. Names without a number keep a short extension such as ".x" or ".abc",
  // while "name.abcd" gets ".BMP" added.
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
  // Waits of 0 or less add no frames: a gives 2, the three pictures of c give 3 each, b and d give
  // none, together 11. Their pictures are still reported, which makes seven holds: a, b, three of
  // c, and d twice.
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
  // Played out, the three nested repeats would take 30000 * 30000 * 30000 passes, so this only
  // ends in reasonable time if blocks without pictures are cut short. The five pictures behind
  // them must still be reached.
  set_table({rep(30000), rep(30000), rep(30000), voice("v", 1), endrep(), endrep(), endrep(), pic("p", 1, 5)});
  int calls = 0;
  for_each_frame([&](const std::string&, int16_t, int16_t) { return ++calls < 3; }, nullptr);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(count_frames(), 5);
  // A huge chart stops counting once it passes what a movie can hold.
  set_table({rep(30000), rep(30000), pic("p"), endrep(), endrep()});
  EXPECT_GT(count_frames(), kFrameCountCap);
}

// The walk as the table's rules state it, one step at a time: a stack of at most 16
// (REP index, passes left), every ENDREP closing the innermost level, names built per
// frame number. Gives up (false) past `limit` pictures.
bool model_walk(const std::vector<TimechartEntry>& t, std::vector<std::pair<std::string, int>>& out,
                size_t limit) {
  std::vector<std::pair<size_t, int>> stack;
  auto name = [](const TimechartEntry& e, int n) {
    char num[16];
    std::snprintf(num, sizeof num, "%03d", n);
    return e.name + num + ".BMP";
  };
  for (size_t i = 0; i < t.size(); ++i) {
    const TimechartEntry& e = t[i];
    // The stored number is the passes still to come after the current one, so counts of 1 or less
    // leave none.
    if (e.kind == ENTRY_REP && stack.size() < 16) stack.push_back({i, e.first - 1});
    if (e.kind == ENTRY_ENDREP && !stack.empty()) {
      if (stack.back().second > 0) {
        --stack.back().second;
        // The loop's ++i then moves past the REP, so it is not pushed a second time.
        i = stack.back().first;
      } else {
        stack.pop_back();
      }
    }
    if (e.kind != ENTRY_PICTURE) continue;
    if (e.first == 0 && e.last == 0) out.push_back({e.name, e.wait});
    else if (e.first == e.last) out.push_back({name(e, e.first), e.wait});
    else if (e.last > e.first)
      for (int n = e.first; n <= e.last; n += (e.step > 0 ? e.step : 1)) out.push_back({name(e, n), e.wait});
    else
      for (int n = e.first; n >= e.last; n += (e.step < 0 ? e.step : -1)) out.push_back({name(e, n), e.wait});
    if (out.size() > limit) return false;
  }
  return true;
}

TEST_F(Walk, MatchesItsModelOverRandomTables) {
  // The fixed seed lets a failing round be repeated. Counts run from -1 to 3, steps from -2 to 2
  // and waits from -1 to 2, so zero values and steps against the direction turn up too. The names
  // are single letters because the walk adds no extension to those when they have no number, which
  // is what the model assumes.
  uint32_t seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % uint32_t(n));
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<TimechartEntry> t;
    int entries = 1 + next(40), rep_weight = round % 4 == 0 ? 8 : 3;  // some tables nest past 16
    for (int i = 0; i < entries; ++i) {
      int k = next(10 + rep_weight);
      if (k < rep_weight) t.push_back(rep(next(5) - 1));
      else if (k < rep_weight + 3) t.push_back(endrep());
      else if (k < rep_weight + 4) t.push_back(voice("v", 1));
      else t.push_back(pic(next(2) ? "P" : "Q", next(6), next(6), next(5) - 2, next(4) - 1));
    }
    std::vector<std::pair<std::string, int>> want;
    // Tables that unfold to more than 20000 pictures are passed over to bound the running time.
    if (!model_walk(t, want, 20000)) continue;
    set_table(t);
    std::vector<std::pair<std::string, int>> got;
    for_each_frame([&](const std::string& f, int16_t w, int16_t) {
      got.push_back({f, w});
      return true;
    }, nullptr);
    ASSERT_EQ(got, want) << "round " << round;
    int32_t frames = 0;
    for (auto& p : want) frames += p.second > 0 ? p.second : 0;
    ASSERT_EQ(count_frames(), frames) << "round " << round;
  }
}

TEST_F(Walk, ExtensionsLongerThanTheirFieldAreRefused) {
  EXPECT_TRUE(set_picture_ext("ppm"));
  EXPECT_FALSE(set_picture_ext("0123456789abcdef"));
  EXPECT_EQ(get_picture_ext(), "ppm");
}

}  // namespace
}  // namespace movieconv
