// croventa against the board stand-in: the background mode from the first BG8 name,
// what each mode sends, the palette limit, and the usage and file errors.
#include <sys/stat.h>

#include <csignal>

#include "board_fixture.h"

namespace {

const std::string kBanner = "SIVREL executor Version 1.96.1\n";
const std::string kUsage =
    "Usage: croventa [options] <背景画像_A(.BG8)> <背景画像_B(.BG8)> <背景パレット(.COL)>\n";

class Croventa : public e2e::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    // Sectors hold 2048 bytes and a part-filled one counts whole: 5000 bytes take 3 and the 100
    // bytes of b.bg8 take 1. The block numbers and lengths of the expected reads follow from these
    // sizes.
    e2e::write_file(path("a.bg8"), std::string(5000, 'A'));  // 3 sectors
    e2e::write_file(path("b.bg8"), std::string(100, 'B'));
    // 512 bytes is the largest palette accepted, so this file sits exactly on the limit.
    e2e::write_file(path("p.col"), std::string(512, 'P'));
    e2e::write_file(path("empty.bg8"), "");
    e2e::write_file(path("empty.col"), "");
    ASSERT_EQ(::mkfifo(path("pipe.bg8").c_str(), 0644), 0);
  }
};

TEST_F(Croventa, PicturesModeWritesModePaletteAndServesBothPictures) {
  auto r = tool("croventa", {"a.bg8", "b.bg8", "p.col"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.err, "背景モードの設定\n背景パレットの転送\n背景画像の転送 ...\n");
  // Untouched memory reads as zero too, so the 2-byte packet to 0x2F000 in the event list below is
  // what shows that mode 0 was really written.
  EXPECT_EQ(u16(0x2F000), 0);
  EXPECT_EQ(memory(0x2F800, 512), std::string(512, 'P'));
  // The list is compared whole, so an extra, missing or reordered event of these kinds fails. The
  // mode and palette packets must fall between the second halt and the start at 0x8080. In the
  // CDBs starting with 28, bytes 2 to 5 are the block and bytes 7 and 8 the count: A is 3 blocks
  // from 0, so B is 1 block from 3.
  EXPECT_EQ(events({"KX START", "KX HALT", "KX RESET", "HOST WAIT", "PROG", "CD CDB", "KX PACKET 04"}),
            (std::vector<std::string>{
                "KX RESET",
                "HOST WAIT 2",
                "KX HALT",
                "KX PACKET 04 12288 0x8000",
                "KX START 0x8100 ZARNOMBER2/LUMBREX",
                "HOST WAIT 1",
                "KX HALT",
                "KX PACKET 04 2 0x2F000",
                "KX PACKET 04 512 0x2F800",
                "KX START 0x8080 ZARNOMBER2/LUMBREX",
                "CD CDB 00 00 00 00 00 00",
                "CD CDB 43 00 00 00 00 00 01 03 24 00",
                "CD CDB 28 00 00 00 00 00 00 00 03 00",  // track 1 (A) at block 0
                "CD CDB 28 00 00 00 00 03 00 00 01 00",  // track 2 (B) right after it
                "PROG LUMBREX done mode=0 tracks=2",
                "CD CDB 1B 00 00 00 00 00",
                "HOST WAIT 2",
                "KX HALT",
            }));
}

// The match ignores case and the folder part, and the leading underscores matter: __STAR gives 1
// but starfield gives 2. Modes 1 and 3 need neither a second picture nor a palette, and
// dir/__Black_night.bg8 is never even created.
TEST_F(Croventa, TheFirstPictureNameChoosesTheMode) {
  struct Case {
    std::vector<std::string> args;
    uint16_t mode;
    // Null skips the check of the progress text.
    const char* progress;
  };
  const Case cases[] = {
      {{"__STAR.BG8"}, 1, "背景モードの設定\n星背景の作成 ...\n"},
      {{"dir/__Black_night.bg8"}, 3, "背景モードの設定\n黒背景作成 ...\n"},
      {{"starfield.bg8", "b.bg8", "p.col"}, 2,
       "背景モードの設定\n背景パレットの転送\n背景画像の転送 ...\n"},
      {{"a.bg8", "__star.bg8", "p.col"}, 0, nullptr},  // only the first name counts
  };
  e2e::write_file(path("starfield.bg8"), "S");
  e2e::write_file(path("__star.bg8"), "S");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    set_config({});
    // All cases share one board folder. With the log kept, the five CDBs of the third case would
    // be counted again in the fourth, giving ten.
    e2e::write_file(board + "/board.log", "");
    auto r = tool("croventa", c.args);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(u16(0x2F000), c.mode);
    if (c.progress) {
      EXPECT_EQ(r.err, c.progress);
    }
    const bool pictures = c.mode == 0 || c.mode == 2;
    // The five are 00, 43, one 28 for each picture, and 1B.
    EXPECT_EQ(events({"CD CDB"}).size(), pictures ? 5u : 0u);
    EXPECT_TRUE(logged("PROG LUMBREX done mode=" + std::to_string(c.mode) +
                       " tracks=" + (pictures ? "2" : "0")));
    if (!pictures) {
      // With nothing to serve, the second start is followed directly by the wait and the halt.
      const auto tail = events({"KX START", "HOST WAIT", "KX HALT"});
      EXPECT_EQ(std::vector<std::string>(tail.end() - 3, tail.end()),
                (std::vector<std::string>{"KX START 0x8080 ZARNOMBER2/LUMBREX", "HOST WAIT 2", "KX HALT"}));
    }
  }
}

// The size is checked only after the mode word has gone out, so that packet is expected even
// though the run fails.
TEST_F(Croventa, RefusesAPaletteOverFiveHundredTwelveBytesBeforeWritingIt) {
  e2e::write_file(path("big.col"), std::string(513, 'X'));
  auto r = tool("croventa", {"a.bg8", "b.bg8", "big.col"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, kBanner + "ファイル(big.col)のサイズが大きすぎます\n");
  EXPECT_TRUE(logged("KX PACKET 04 2 0x2F000"));
  // Neither the whole file nor a version cut to 512 bytes may be sent.
  EXPECT_TRUE(events({"KX PACKET 04 513", "KX PACKET 04 512"}).empty());
  EXPECT_EQ(memory(0x2F800, 4), std::string(4, '\0'));
}

TEST_F(Croventa, UsageAndFileErrors) {
  // The flag is true where the command line itself is wrong and false where a file it names is at
  // fault. The value of -B must be attached: a separate a.bg8 does not serve as its name, while
  // -Bnone.bin gets as far as the file lookup.
  expect_refused("croventa", kBanner, kUsage, {
      {{}, true, ""},
      {{"-?"}, true, ""},
      {{"-B", "a.bg8"}, true, "オプション(-B)の記述が誤っています\n"},
      {{"-q", "a.bg8"}, true, "オプション(-q)は誤りです\n"},
      {{"a.bg8", "b.bg8", "a.bg8"}, true, "背景画像ファイル(.BG8)が３つ以上指定されています\n"},
      {{"a.bg8", "p.col", "p.col"}, true, "背景パレットファイル(.COL)が２つ以上指定されています\n"},
      {{"a.bg8", "motion.afm"}, true, "'motion.afm': このような拡張子のファイル名は指定できません\n"},
      {{"a.bg8", "README"}, true, "'README': 拡張子なしのファイル名は指定できません\n"},
      {{"-Bnone.bin", "a.bg8"}, false, "ファイル(none.bin)が見つかりません\n"},
      {{"p.col"}, true, "背景画像ファイル(.BG8)が指定されていません\n"},
      {{"a.bg8", "p.col"}, true, "背景画像ファイル(.BG8)は必ず２つ指定してください\n"},
      {{"a.bg8", "b.bg8"}, true, "背景パレットファイル(.COL)が指定されていません\n"},
      {{"a.bg8", "gone.bg8", "p.col"}, false, "ファイル 'gone.bg8' が見つかりません\n"},
      {{"a.bg8", "b.bg8", "gone.col"}, false, "ファイル 'gone.col' が見つかりません\n"},
      // Files that cannot be served or written: empty ones, and a FIFO (as a folder).
      {{"a.bg8", "empty.bg8", "p.col"}, false, "ファイル 'empty.bg8' が空です\n"},
      {{"a.bg8", "b.bg8", "empty.col"}, false, "ファイル 'empty.col' が空です\n"},
      {{"pipe.bg8", "b.bg8", "p.col"}, false, "ファイル 'pipe.bg8' が見つかりません\n"},
  });
  // Missing and empty files are found before the board's opening reset, unlike an oversized
  // palette.
  EXPECT_TRUE(log().empty());
}

// Board failures end the run; the reset and the halts are packets like any other.
TEST_F(Croventa, BoardFailuresEndTheRunBeforeTheBackgroundIsWritten) {
  const std::string transfer = "KX-3Dへのバイナリデータ転送に失敗しました\n";
  expect_board_failures("croventa", {"a.bg8", "b.bg8", "p.col"}, kBanner,
                        {{"short-send 4", transfer},
                         {"short-send 1", transfer},
                         {"short-send 2", transfer},
                         {"short-send 6", transfer}},
                        [&] { EXPECT_FALSE(logged("KX PACKET 04 2 0x2F000")) << "no background mode written"; });
}

// A stop signal while the pictures are served ends the run through the failure exit:
// the message, exit status 1, the target disabled; the board is not reset again.
TEST_F(Croventa, StopSignalDuringTheServeEndsTheRun) {
  set_config({"poll-budget 4000000000"});  // the player's first event never comes
  // The signal waits for this request in the log, so that it arrives during the serve and not
  // during the opening.
  const auto r = e2e::run_signalled(launch("croventa", {"a.bg8", "b.bg8", "p.col"}), SIGTERM,
                                    [&] { return logged("TG REQ 08 00 00 0"); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, kBanner + "シグナル(SIGTERM)で中断しました\n");
  expect_target_disabled_last();
  EXPECT_EQ(events({"KX RESET"}).size(), 1u) << "only the reset of the opening";
}

}  // namespace
