// The report chosen from the play result block, texts as written.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "boardtools/yallik/yallik.h"

namespace {

using yallik::LoopResult;

std::array<LoopResult, 4> loops(std::initializer_list<LoopResult> l) {
  std::array<LoopResult, 4> out{};
  size_t i = 0;
  for (const LoopResult& r : l) out[i++] = r;
  return out;
}

const std::string kKeptUp = "ハードディスクからの転送は間に合っていました。\n";
const std::string kTooLate =
    "ハードディスクからの転送が間に合いませんでした。\n作画設定の転送レートを低くしてください。\n";

TEST(YallikReport, ChoosesTheEntryAndItsText) {
  struct Case {
    const char* what;
    std::array<LoopResult, 4> loops;
    std::string text;
  };
  const Case cases[] = {
      {"last played entry wins", loops({{2, 0, 100, 0}, {0, 0, 0, 0}, {2, 2, 50, 3}}),
       kTooLate + "転送が間に合わなかったフレーム数: 3 (全 50 フレーム中)\n"},
      {"played entry before a stopped one", loops({{2, 0, 80, 0}, {1, 1, 10, 9}}), kKeptUp},
      {"loop 0 stopped, late", loops({{1, 0, 300, 12}}),
       kTooLate + "転送が間に合わなかったフレーム数: 12 (再生した 300 フレーム中)\n"},
      {"loop 0 stopped, in time", loops({{1, 0, 300, 0}}), kKeptUp},
      {"a stopped loop other than 0 does not count", loops({{0, 0, 0, 0}, {1, 1, 5, 5}}),
       "再生を始める前に中止されました。\n"},
      {"all zero", loops({}), "再生を始める前に中止されました。\n"},
      {"unsigned 32-bit counts", loops({{2, 0, 4000000000u, 70000}}),
       kTooLate + "転送が間に合わなかったフレーム数: 70000 (全 4000000000 フレーム中)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(yallik::play_report(c.loops), c.text) << c.what;
}

TEST(YallikReport, DecodesTheLittleEndianEntries) {
  std::array<uint8_t, yallik::PLAY_RESULT_SIZE> block{};
  const uint8_t entry3[16] = {2, 0, 3, 0, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 9, 9, 9, 9};
  std::memcpy(block.data() + 48, entry3, 16);
  std::memset(block.data() + 64, 0xAB, 68);  // bytes the report does not read
  const auto l = yallik::decode_play_result(block);
  EXPECT_EQ(l[3].state, 2);
  EXPECT_EQ(l[3].loop, 3);
  EXPECT_EQ(l[3].frames, 0x12345678u);
  EXPECT_EQ(l[3].late, 0xFFFFFFFFu);
  EXPECT_EQ(l[0].state, 0);
}

}  // namespace
