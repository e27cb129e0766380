// drommel against the board stand-in: MIX tracks decoded by the movie player, its
// endings, Esc at a wait and inside a READ(10), the board reset on every way out, and
// yallik's report of what the player left.
#include <sys/stat.h>

#include <csignal>

#include "board_fixture.h"
#include "platform/dos/services.h"

namespace {

const std::string kBanner = "WENTHAR Version 1.01\narranged for ZARNOMBER Version 1.01\n";
const std::string kUsage = "Usage: drommel [options] mix_file [mix_file...]\n";
const std::string kKeys =
    "Operation:\n"
    "        (I)             play                        \n"
    "       (II)             pause                       \n"
    "       (VI)             goto top & pause            \n"
    "      (RUN) or [ESC]    exit                        \n";

// A 256x240 24-bit BMP picture: a smooth pattern, or noise (large frame code).
std::string bmp(uint32_t seed, bool noise) {
  // A row is 256 * 3 = 768 bytes, already a multiple of 4, so no row padding is needed. The pixels
  // take 184320 bytes.
  constexpr uint32_t kW = 256, kH = 240, kBytes = kW * kH * 3;
  auto le = [](uint32_t v, int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += static_cast<char>(v >> (8 * i));
    return b;
  };
  std::string px(kBytes, '\0');
  uint32_t s = seed * 2654435761u + 1;
  for (uint32_t i = 0; i < kBytes; ++i) {
    // Unsigned arithmetic wraps at 32 bits, so a given seed yields the same noise in each run.
    s = s * 1103515245u + 12345u;
    // (i % 768) / 3 is the pixel's column, so the smooth picture is a grey ramp. With seed 3, the
    // three bytes of column 10 are all 13. The cast keeps the low byte, so the ramp wraps to 0
    // after 255.
    px[i] = static_cast<char>(noise ? s >> 16 : (i % 768) / 3 + seed);
  }
  // The pixel data starts at 54, after a file header of 14 bytes and an info header of 40. The 16
  // zero bytes fill the last four fields of the info header.
  return "BM" + le(54 + kBytes, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(kW, 4) + le(kH, 4) +
         le(1, 2) + le(24, 2) + le(0, 4) + le(kBytes, 4) + std::string(16, '\0') + px;
}

class Drommel : public e2e::BoardTest {
 protected:
  // A movie made by kelvane: one picture held for `frames` frames.
  void movie(const std::string& name, int frames, bool noise = false) {
    e2e::write_file(path("pic001.bmp"), bmp(static_cast<uint32_t>(frames), noise));
    e2e::write_file(path("chart.tch"), ".wait " + std::to_string(frames) + "\npic001\n");
    const auto k = e2e::run(dir, "kelvane", {"chart", "-O" + name});
    ASSERT_EQ(k.code, 0) << k.out << k.err;
  }
  // The last board event of the run is a reset.
  void expect_reset_last() {
    const auto kx = events({"KX START", "KX HALT", "KX RESET"});
    // back() must not be called on an empty list, so a run without board events has to stop here.
    ASSERT_FALSE(kx.empty());
    EXPECT_EQ(kx.back(), "KX RESET");
  }
};

TEST_F(Drommel, PlaysEveryTrackAndEndsWithTheBoardReset) {
  movie("one.mix", 3);
  movie("two.mix", 2);
  // A MIX file is a whole number of 2048-byte sectors, so this quotient is also the block at which
  // the second track begins.
  const uint32_t first_sectors = static_cast<uint32_t>(e2e::read_file(path("one.mix")).size() / 2048);
  // A player image of 40000 bytes goes to the board in pieces of 16 KB.
  std::string player = e2e::read_file(KX_BIN_DIR "/drommel.bin");
  player.resize(40000, '\x5A');
  e2e::write_file(path("big.bin"), player);
  auto r = tool("drommel", {"one.mix", "-B", "big.bin", "two.mix"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kBanner + kKeys + "終了\n");
  char second[64];
  // Only the low byte of the block address is filled in, which is enough while the first movie
  // stays under 256 sectors.
  std::snprintf(second, sizeof second, "CD CDB 28 00 00 00 00 %02X 00 00 01 00", first_sectors);
  // The filter names the one-sector reads at the start of each track. The reads of picture data
  // are left out, as their lengths depend on how well the pictures compress.
  const auto ev = events({"KX START", "KX HALT", "KX RESET", "HOST WAIT", "PROG", "CD CDB 00", "CD CDB 43",
                          "CD CDB 28 00 00 00 00 00 00 00 01", second, "CD CDB 1B"});
  EXPECT_EQ(ev, (std::vector<std::string>{
                    "KX RESET",
                    "HOST WAIT 2",
                    "KX HALT",
                    "KX START 0x8100 ZARNOMBER2/WENTHAR",
                    "HOST WAIT 2",
                    "KX HALT",
                    "KX START 0x8060 ZARNOMBER2/WENTHAR",
                    "CD CDB 00 00 00 00 00 00",
                    "CD CDB 43 02 00 00 00 00 01 03 24 00",
                    "CD CDB 28 00 00 00 00 00 00 00 01 00",
                    second,  // track 2 begins right after track 1
                    "PROG WENTHAR done tracks=2 frames=5 failures=0 late=0 state=2",
                    "CD CDB 1B 00 00 00 00 00",
                    "KX RESET",
                }));
  // The player leaves its result in board memory: the end state at 0x28000 and the frames played
  // at 0x28004, here 3 + 2. yallik reads the same board afterwards.
  EXPECT_EQ(u16(0x28000), 2);
  EXPECT_EQ(u32(0x28004), 5u);
  EXPECT_EQ(events({"KX PACKET 04"}),
            (std::vector<std::string>{"KX PACKET 04 16384 0x8000", "KX PACKET 04 16384 0xC000",
                                      "KX PACKET 04 7232 0x10000"}));
  EXPECT_TRUE(memory(0x8000, 40000) == player);

  // yallik reports it from a copy of its own, writing yallik.txt beside itself.
  auto y = tool_copy(path("tools"), "yallik", {}, {});
  EXPECT_EQ(y.code, 0) << y.out;
  EXPECT_EQ(e2e::read_file(path("tools/yallik.txt")), "ハードディスクからの転送は間に合っていました。\n");
}

TEST_F(Drommel, LateAndStoppedPlaysEndAsThePlayerSays) {
  movie("m.mix", 4);
  set_config({"late 7"});
  auto r = tool("drommel", {"m.mix"});
  // A late or stopped play still exits with 0; only the message and the board's log tell them
  // apart. The late run ends the CD with a DC command in place of the usual 1B.
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, kBanner + kKeys + "転送が間に合いません\n");
  EXPECT_TRUE(logged("CD CDB DC 00 00 00 00 00 00 00 00 00"));
  EXPECT_FALSE(logged("CD CDB 1B 00 00 00 00 00"));
  expect_reset_last();
  auto y = tool_copy(path("tools"), "yallik", {}, {});
  EXPECT_EQ(e2e::read_file(path("tools/yallik.txt")),
            "ハードディスクからの転送が間に合いませんでした。\n作画設定の転送レートを低くしてください。\n"
            "転送が間に合わなかったフレーム数: 7 (全 4 フレーム中)\n");

  set_config({"stopped 3"});
  r = tool("drommel", {"m.mix"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, kBanner + kKeys + "終了\n");
  // The movie has four frames and the play stops after three, leaving state 1 where a play to the
  // end leaves 2.
  EXPECT_TRUE(logged("PROG WENTHAR done tracks=1 frames=3 failures=0 late=0 state=1"));
  EXPECT_EQ(u16(0x28000), 1);
  expect_reset_last();
}

TEST_F(Drommel, EscAtAWaitOrInsideAReadEndsTheRunWithTheBoardReset) {
  movie("m.mix", 4, true);  // enough code for a READ(10) of several 16-sector pieces
  struct Case {
    int phase;
    bool in_read;
  };
  // Esc after phase 1 ends the run with the 43 command as the last one sent. After phase 5 it
  // falls into a READ(10) that has already begun.
  for (const Case c : {Case{1, false}, Case{5, true}}) {
    SCOPED_TRACE(c.phase);
    e2e::write_file(board + "/board.log", "");
    set_config({"key esc after " + std::to_string(c.phase)});
    auto r = tool("drommel", {"m.mix"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, kBanner + kKeys + "ESC key is hit.\n");
    const auto cdbs = events({"CD CDB"});
    ASSERT_FALSE(cdbs.empty());
    EXPECT_EQ(cdbs.back().substr(0, 9), c.in_read ? "CD CDB 28" : "CD CDB 43");
    EXPECT_FALSE(logged("PROG WENTHAR done"));
    if (c.in_read) {
      // The second READ(10) asks for more than one piece; the run stops after the first.
      const auto l = log();
      const auto last = std::find(l.rbegin(), l.rend(), cdbs.back());
      // In a logged command, byte n starts at character 7 + 3n, so character 31 is byte 8, the low
      // byte of the sector count. It must exceed 16, or the read would be a single piece and could
      // not be stopped midway.
      EXPECT_GT(std::stoi(cdbs.back().substr(31, 2), nullptr, 16), 16);
      // The search runs backwards from the end of the log, so this range holds only what was
      // logged after the last READ(10). One data line means that one piece arrived.
      EXPECT_EQ(std::count_if(l.rbegin(), last, [](const std::string& x) { return x.rfind("CD DATA", 0) == 0; }), 1);
    }
    expect_reset_last();
  }
}

// A stop signal during the serve takes Esc's way out: its message, exit status 1, the
// board reset (its state halted) and the target disabled before it.
TEST_F(Drommel, StopSignalsEndTheServeWithTheBoardReset) {
  movie("m.mix", 1);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    e2e::write_file(board + "/board.log", "");
    set_config({"poll-budget 4000000000"});  // the player's first event never comes
    const auto r = e2e::run_signalled(launch("drommel", {"m.mix"}), sig,
                                      [&] { return logged("TG REQ 08 00 00 0"); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, kBanner + kKeys + "シグナル(" + dos::signal_name(sig) + ")で中断しました\n");
    expect_reset_last();
    expect_target_disabled_last();
    EXPECT_NE(e2e::read_file(board + "/state").find("halted\n"), std::string::npos);
  }
}

// Keys on a terminal: an arrow or function key (an escape sequence) is no Esc; a lone
// Esc is. A run in a background process group leaves the terminal alone: no Esc from
// it, and it is not stopped for touching it. The terminal's modes are put back.
TEST_F(Drommel, KeysOnATerminal) {
  movie("m.mix", 1);
  struct Case {
    const char* what;
    std::string typed;
    bool background;
    int code;
    std::string last;
  };
  const Case cases[] = {
      {"arrow and function keys", "\x1b[A\x1b[15~\x1bOP\x1b[1;5C", false, 0, "終了\n"},
      {"a lone Esc", "\x1b", false, 1, "ESC key is hit.\n"},
      {"an Esc typed at the shell of a background job", "\x1b", true, 0, "終了\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto t = e2e::run_on_terminal(launch("drommel", {"m.mix"}), c.typed, c.background);
    EXPECT_EQ(t.result.code, c.code) << t.result.out << t.result.err;
    EXPECT_EQ(t.result.out, kBanner + kKeys + c.last);
    EXPECT_TRUE(t.modes_kept);
    expect_reset_last();
  }
}

TEST_F(Drommel, UsageAndFileErrors) {
  movie("m.mix", 1);
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"m.mix", "-B"}, kUsage + kKeys + "オプション(-B)の記述が誤っています\n"},
      {{"-D"}, kUsage + kKeys},
      {{"-?", "m.mix"}, kUsage + kKeys},
      {{"-z", "m.mix"}, kUsage + kKeys + "オプション(-z)は誤りです\n"},
      {{"-B", "x.bin", "m.mix"}, "ファイル(x.bin)が見つかりません\n"},
      {{"-bx.bin", "m.mix"}, "ファイル(x.bin)が見つかりません\n"},
      {{"m.mix", "gone.mix"}, "ファイル(gone.mix)が見つかりません\n"},
      // A FIFO or a device is no file a track can be served from: refused as a folder is.
      {{"m.mix", "pipe.mix"}, "ファイル(pipe.mix)が見つかりません\n"},
      {{"m.mix", "/dev/zero"}, "ファイル(/dev/zero)が見つかりません\n"},
      {{"m.mix", "."}, "ファイル(.)が見つかりません\n"},
  };
  ASSERT_EQ(::mkfifo(path("pipe.mix").c_str(), 0644), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto r = tool("drommel", c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, kBanner + c.out);
  }
  EXPECT_TRUE(log().empty()) << "nothing reaches the board before its files are found";

  auto r = e2e::run(dir, "drommel", {"m.mix"}, "KX3D_BOARD='" + path("none") + "'");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, kBanner + "TGKX.SYSが組み込まれていません\n");

  // Board failures after the board is open end with it reset; the reset and the halts
  // are packets like any other.
  const std::string transfer = "KX-3Dへのプログラム転送に失敗しました\n";
  expect_board_failures("drommel", {"m.mix"}, kBanner,
                        {{"fail-start", "KX-3Dの起動に失敗しました\n"},
                         {"short-send 4", transfer},
                         {"short-send 1", transfer},
                         {"short-send 2", transfer},
                         {"short-send 6", transfer}},
                        [&] {
                          EXPECT_FALSE(logged("KX START 0x8060 ZARNOMBER2/WENTHAR")) << "the player never plays";
                          expect_reset_last();
                        });
}

}  // namespace
