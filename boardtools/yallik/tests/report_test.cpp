// The report chosen from the play result block, texts as written.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "boardtools/yallik/yallik.h"

namespace {

using yallik::LoopResult;
using yallik::PlayResult;

// Fills entries from loop 0 up and leaves the rest zero, which is neither played nor stopped. The
// list may hold at most four entries, as the index is not checked.
PlayResult loops(std::initializer_list<LoopResult> l) {
  PlayResult out{};
  size_t i = 0;
  for (const LoopResult& r : l) out.loops[i++] = r;
  return out;
}

// The texts are spelled out here instead of taken from the message table, so a changed message
// fails the tests.
const std::string kKeptUp = "ハードディスクからの転送は間に合っていました。\n";
const std::string kTooLate =
    "ハードディスクからの転送が間に合いませんでした。\n作画設定の転送レートを低くしてください。\n";

TEST(YallikReport, ChoosesTheEntryAndItsText) {
  struct Case {
    const char* what;
    PlayResult loops;
    std::string text;
  };
  // In the first case entry 2 decides with 3 late of 50, although entry 0 was played in time; in
  // the second, a stopped entry after a played one is passed over despite its 9 late frames.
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
  // Placed at byte 48, which is 3 * 16, the entry of loop 3. Bytes 78 56 34 12 must read as
  // 0x12345678, and the four FF bytes show that the top byte does not spoil the unsigned value.
  // The closing nines belong to no decoded field.
  const uint8_t entry3[16] = {2, 0, 3, 0, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 9, 9, 9, 9};
  std::memcpy(block.data() + 48, entry3, 16);
  std::memset(block.data() + 64, 0xAB, 68);  // bytes the report does not read
  const auto l = yallik::decode_play_result(block).loops;
  EXPECT_EQ(l[3].state, 2);
  EXPECT_EQ(l[3].loop, 3);
  EXPECT_EQ(l[3].frames, 0x12345678u);
  EXPECT_EQ(l[3].late, 0xFFFFFFFFu);
  EXPECT_EQ(l[0].state, 0);
}

// The whole path from raw block bytes to the text, against a model that reads the
// entries on its own and scans them from loop 0 up, over many random blocks.
TEST(YallikReport, RandomBlocksGiveTheModelsText) {
  // Builds the value from the highest byte down, unlike the decoder, which shifts each byte into
  // place.
  auto le = [](const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
  };
  auto model = [&](const uint8_t* b) -> std::string {
    int played = -1;
    // Going up and keeping the latest match finds the same entry as play_report's downward scan
    // that stops at its first match.
    for (int i = 0; i < 4; ++i)
      if (le(b + 16 * i, 2) == 2) played = i;
    const uint8_t* e = played >= 0 ? b + 16 * played : b;
    if (played < 0 && le(b, 2) != 1) return "再生を始める前に中止されました。\n";
    const uint32_t frames = le(e + 4, 4), late = le(e + 8, 4);
    if (late == 0) return kKeptUp;
    return kTooLate + "転送が間に合わなかったフレーム数: " + std::to_string(late) +
           (played >= 0 ? " (全 " : " (再生した ") + std::to_string(frames) + " フレーム中)\n";
  };
  std::mt19937 rng(1224);
  // 0x0102 and 0x0201 have the low bytes 2 and 1, so a decoder that looked at the low byte alone
  // would take them for played and stopped.
  const uint16_t states[] = {0, 1, 2, 3, 0x0102, 0x0201, 0xFFFF};
  for (int round = 0; round < 3000; ++round) {
    std::array<uint8_t, yallik::PLAY_RESULT_SIZE> block;
    for (uint8_t& b : block) b = static_cast<uint8_t>(rng());
    for (int i = 0; i < 4; ++i) {
      const uint16_t s = states[rng() % std::size(states)];
      block[16 * i] = static_cast<uint8_t>(s), block[16 * i + 1] = static_cast<uint8_t>(s >> 8);
      // A random 32-bit late count is almost never 0, so about a third of the entries are cleared
      // to reach the in-time text.
      if (rng() % 3 == 0) std::memset(block.data() + 16 * i + 8, 0, 4);  // in time
    }
    ASSERT_EQ(yallik::play_report(yallik::decode_play_result(block)), model(block.data()))
        << "round " << round;
  }
}

}  // namespace
