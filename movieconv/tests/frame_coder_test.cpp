#include "movieconv/frame_coder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "codec/vrldll.h"
#include "tch_test_support.h"

namespace movieconv {
namespace {

// A 24-bit picture: rows counted from the top get `row_of(y)`'s pattern; noise when asked.
owl::TDib make_dib(int height, bool noise, int shift = 0) {
  owl::TDib dib(256, height, 32767, owl::DIB_RGB_COLORS);
  auto* bits = static_cast<uint8_t*>(dib.GetBits());
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bits + size_t(height - 1 - y) * dib.Stride();
    uint32_t s = uint32_t(y - shift) * 7919u + 1;
    for (int x = 0; x < 256; ++x) {
      s = s * 1103515245u + 12345u;
      int t = y - shift;
      row[3 * x] = uint8_t(noise ? s >> 24 : x + t);
      row[3 * x + 1] = uint8_t(noise ? s >> 16 : 2 * t);
      row[3 * x + 2] = uint8_t(noise ? s >> 8 : (x * t) >> 4);
    }
  }
  return dib;
}

std::vector<uint8_t> frame_bytes() {
  std::vector<uint8_t> out;
  with_frame_code([&](const uint8_t* p, uint32_t n) {
    out.assign(p, p + n);
    return true;
  });
  return out;
}

class FrameCoding : public testing::InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(prepare_codec());
  }
  void TearDown() override {
    frame_coder().log_enabled = false;
    InScratchDir::TearDown();
  }
  // Codes the picture from `start_level` under `budget`; the log line it adds.
  std::string code(const owl::TDib& dib, int start_level, int32_t budget) {
    FrameCoder& c = frame_coder();
    ::unlink("kelvane.log");
    c.log_enabled = true;
    c.quant_level = int16_t(start_level);
    c.budget = budget;
    std::string reason;
    result = encode_frame(dib, reason);
    std::ifstream in("kelvane.log");
    std::string line;
    std::getline(in, line);
    return line;
  }
  // The size COMPRESSVRL gives the picture last coded at a level.
  int32_t size_at(int level) {
    FrameCoder& c = frame_coder();
    uint8_t attr[240];
    std::memset(attr, level > 15 ? 15 : level, sizeof attr);
    win::HGLOBAL tmp = win::GlobalAlloc(win::GHND, kCodeBlockBytes);
    int32_t n = COMPRESSVRL(c.picture, tmp, 240, c.frame_q_table, attr);
    win::GlobalFree(tmp);
    return n;
  }
  std::string expect_line(int32_t budget, const std::vector<int>& levels, int final_level) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "datarate=%5ld: ", long(budget));
    std::string s = buf;
    for (int l : levels) {
      std::snprintf(buf, sizeof buf, "(%2d,%5ld),", l, long(size_at(l)));
      s += buf;
    }
    std::snprintf(buf, sizeof buf, "-->(%2d,%5ld)", final_level, long(size_at(final_level)));
    return s + buf;
  }
  int result = 0;
};

TEST_F(FrameCoding, BudgetsFromDataRateAndSpeed) {
  struct Case {
    int16_t rate;
    int speed;
    int32_t budget;
  } cases[] = {{1000, 2, 34133}, {1000, 1, 17066}, {512, 2, 17476}, {1500, 2, 51200},
               {3840, 1, 65500}, {-100, 2, -3413}, {32767, 32767, -1118464}};  // the product wraps as 32 bits do
  for (const Case& c : cases) EXPECT_EQ(frame_budget(c.rate, c.speed), c.budget) << c.rate << " " << c.speed;
}

TEST_F(FrameCoding, LevelSearchesUpAndDown) {
  owl::TDib photo = make_dib(240, false), noise = make_dib(240, true);
  // Probe the photo's sizes, then pick budgets around them.
  code(photo, 10, kBudgetCap);
  int32_t s5 = size_at(5), s9 = size_at(9);
  ASSERT_LT(s9, s5);
  // Below the budget: down until a level no longer stays below it, then back one.
  EXPECT_EQ(code(photo, 10, s5 + 1), expect_line(s5 + 1, {9, 8, 7, 6, 5, 4}, 5));
  EXPECT_EQ(frame_bytes().size(), size_t(s5));
  // Equal to the budget counts as too large going down...
  EXPECT_EQ(code(photo, 10, s5), expect_line(s5, {9, 8, 7, 6, 5}, 6));
  // ...and is taken without a search on the first try.
  EXPECT_EQ(code(photo, 10, s9), expect_line(s9, {9}, 9));
  // Above the budget: up until it fits.
  code(noise, 10, kBudgetCap);
  int32_t n12 = size_at(12);
  EXPECT_EQ(code(noise, 10, n12), expect_line(n12, {9, 10, 11, 12}, 12));
  EXPECT_EQ(result, 1);
  // A budget nothing meets: up until the size stops changing past level 15.
  std::string line = code(noise, 10, 100);
  EXPECT_EQ(line, expect_line(100, {9, 10, 11, 12, 13, 14, 15, 16}, 16));
  EXPECT_EQ(frame_coder().quant_level, 16);
}

TEST_F(FrameCoding, RefusedCodesNeverCountAsFitting) {
  owl::TDib noise = make_dib(240, true);
  code(noise, 10, kBudgetCap);
  ASSERT_EQ(size_at(0), 0);  // noise at level 0 passes the codec's limit
  int first = 1;
  while (size_at(first) == 0) ++first;
  // Up from level 0 through every refused level (no equal-size stop at 0 below 16).
  std::vector<int> levels;
  for (int l = 0; l <= first; ++l) levels.push_back(l);
  EXPECT_EQ(code(noise, 1, kBudgetCap), expect_line(kBudgetCap, levels, first));
  EXPECT_EQ(result, 1);
  // Down into a refused level goes back to the level above.
  std::vector<int> down;
  for (int l = first + 2; l >= first - 1; --l) down.push_back(l);
  EXPECT_EQ(code(noise, first + 3, kBudgetCap), expect_line(kBudgetCap, down, first));
  EXPECT_EQ(frame_bytes().size(), size_t(size_at(first)));
}

// The level search as the rate control is meant to run it, over the sizes the codec gives
// a picture at each level: the levels tried with their sizes, then the level kept.
struct Search {
  std::vector<std::pair<int, int32_t>> tries;
  int level = 0;
  int32_t size = 0;
  bool operator==(const Search&) const = default;
};

Search model_search(const std::vector<int32_t>& size_of, int start, int32_t budget) {
  auto at = [&](int level) { return size_of[size_t(level > 15 ? 15 : level)]; };
  Search s;
  int level = start > 0 ? start - 1 : start;
  int32_t size = at(level);
  s.tries.push_back({level, size});
  auto fits = [&](int32_t n) { return n != 0 && n <= budget; };
  if (!fits(size)) {
    while (level < 100 && !fits(size)) {
      int32_t before = size;
      size = at(++level);
      s.tries.push_back({level, size});
      if (size == before && (size != 0 || level > 15)) break;
    }
  } else if (level > 0 && size < budget) {
    int32_t before = size;
    for (;;) {
      before = size;
      size = at(--level);
      s.tries.push_back({level, size});
      if (size == before || level == 0 || size == 0 || size >= budget) break;
    }
    if (size == 0 || size >= budget) {
      ++level;
      size = before;
    }
  }
  s.level = level;
  s.size = size;
  return s;
}

Search logged_search(const std::string& line, int32_t budget) {
  Search s;
  char head[32];
  std::snprintf(head, sizeof head, "datarate=%5ld: ", long(budget));
  EXPECT_EQ(line.rfind(head, 0), 0u) << line;
  std::regex group(R"(\(([ \d]{2,}),([ \d]{5,})\),)"), last(R"(-->\(([ \d]{2,}),([ \d]{5,})\)$)");
  for (std::sregex_iterator i(line.begin(), line.end(), group), end; i != end; ++i)
    s.tries.push_back({std::stoi((*i)[1]), std::stoi((*i)[2])});
  std::smatch m;
  EXPECT_TRUE(std::regex_search(line, m, last)) << line;
  if (!m.empty()) {
    s.level = std::stoi(m[1]);
    s.size = std::stoi(m[2]);
  }
  return s;
}

TEST_F(FrameCoding, LevelSearchMatchesItsModelOverManyBudgets) {
  for (bool noise : {false, true}) {
    owl::TDib dib = make_dib(240, noise);
    code(dib, 10, kBudgetCap);
    std::vector<int32_t> size_of;
    for (int l = 0; l <= 15; ++l) size_of.push_back(size_at(l));
    std::vector<int32_t> budgets = {1, 100, kBudgetCap};
    for (int32_t n : size_of)
      for (int32_t d : {-1, 0, 1})
        if (n + d > 0) budgets.push_back(n + d);
    std::sort(budgets.begin(), budgets.end());
    budgets.erase(std::unique(budgets.begin(), budgets.end()), budgets.end());
    for (int start : {0, 1, 3, 10, 17})
      for (int32_t budget : budgets) {
        Search want = model_search(size_of, start, budget);
        EXPECT_EQ(logged_search(code(dib, start, budget), budget), want)
            << (noise ? "noise" : "photo") << " from " << start << " under " << budget;
        EXPECT_EQ(frame_coder().quant_level, want.level);
        EXPECT_EQ(result, want.size != 0 ? 1 : 0);
        if (want.size != 0) {
          EXPECT_EQ(frame_bytes().size(), size_t(want.size));
        }
      }
  }
}

TEST_F(FrameCoding, A256RowPictureLosesEightRowsAtEachEnd) {
  owl::TDib tall = make_dib(256, false, 8), plain = make_dib(240, false);
  code(plain, 10, 20000);
  std::vector<uint8_t> want = frame_bytes();
  int level = frame_coder().quant_level;
  code(tall, 10, 20000);
  EXPECT_EQ(frame_bytes(), want);
  EXPECT_EQ(frame_coder().quant_level, level);
}

}  // namespace
}  // namespace movieconv
