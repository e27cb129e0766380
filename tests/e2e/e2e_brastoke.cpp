// brastoke against the board stand-in: what lands in board memory, the order of the
// board's events, and every usage and file error.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "board_fixture.h"

namespace {

using e2e::le32;

const std::string kBanner = "LUMBREX executor Version 1.96.1\n";
const std::string kUsage =
    "Usage: brastoke [options] <ＡＦＭデータ(.AFM)> <ＡＧＣデータ(.AGC)> <パレット(.COL)>\n"
    "                        ＡＦＭデータ ：１個以上、２５５個以下\n"
    "                        ＡＧＣデータ ：０個以上、２５５個以下\n"
    "                        パレット     ：１個\n";

// The file is 16 bytes of header and then total bytes of fill, so afm(100, 'a') is 116 bytes long
// and afm(4, 'm') is 20. The explicit length 8 keeps the NUL in the tag; without it the string
// would end after seven characters.
std::string afm(uint32_t total, char fill) {
  return std::string("AFMS10A\0", 8) + le32(total) + le32(1) + std::string(total, fill);
}

// One flat triangle: count, header, 12 words, end word.
std::string agc_one_triangle() {
  // The packet is 2 + 24 + 2 = 28 bytes, and the size word in front of it makes 32, the length
  // compared at 0x40008 below. Words are little-endian, and each one containing a zero byte needs
  // the explicit length 2.
  std::string p = "\x0D\x20";
  for (int i = 0; i < 12; ++i) p += std::string("\x01\x00", 2);
  p += "\xEF\xBE";
  return le32(static_cast<uint32_t>(p.size())) + p;
}

// The size must be at least 2, because the first two bytes are overwritten after the fill.
std::string palette(size_t size) {
  std::string p(size, '\x11');
  p[0] = '\x88', p[1] = '\0';
  return p;
}

class Brastoke : public e2e::BoardTest {};

TEST_F(Brastoke, LoadsPlayerPaletteGeometryAndServesTheMotionTracks) {
  const std::string a = afm(100, 'a'), b = afm(90000, 'b');  // 1 and 44 sectors
  // Taken as an AGC file, these five bytes give a size word of 0x34333231, far past the 16 MB of
  // board memory. The transfer still succeeds, and the player reports the error for file 1 and
  // goes on to file 2.
  e2e::write_file(path("five.agc"), "12345");
  e2e::write_file(path("car.agc"), agc_one_triangle());
  e2e::write_file(path("a.afm"), a);
  e2e::write_file(path("b.afm"), b);
  e2e::write_file(path("p.col"), palette(1000));
  // A player image of 40000 bytes goes to the board in pieces of 16 KB.
  std::string player = e2e::read_file(KX_BIN_DIR "/lumbrex.bin");
  // 40000 bytes split into 16384 + 16384 + 7232, which gives the packets at 0x8000, 0xC000 and
  // 0x10000 checked at the end of this test.
  player.resize(40000, '\x5A');
  e2e::write_file(path("big.bin"), player);
  auto r = tool("brastoke", {"five.agc", "-D", "a.afm", "-Bbig.bin", "car.agc", "b.afm", "p.col"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.substr(0, kBanner.size()), kBanner);
  EXPECT_NE(r.out.find("CMD:43 00 00 00 00 00 01 03 24 00 \n"), std::string::npos) << "-D trace";
  EXPECT_EQ(r.err, "パレットの転送\nＡＧＣデータの転送 ...\nＡＦＭデータの転送 ...\n");

  // Geometry table and files, each file on a multiple of 4.
  EXPECT_EQ(memory(0x30000, 12), le32(2) + le32(0x40000) + le32(0x40008));
  EXPECT_EQ(memory(0x40000, 5), "12345");
  EXPECT_EQ(memory(0x40008, 32), agc_one_triangle());
  EXPECT_TRUE(memory(0x2FC00, 1000) == palette(1000));
  // Motion table in both places; the tracks placed where it says, and no further.
  const std::string table = le32(2) + le32(0x40028) + le32(0x40028 + 116);
  EXPECT_EQ(memory(0x30800, 12), table);
  EXPECT_EQ(memory(0x28000, 12), table);
  EXPECT_EQ(memory(0x40028, 116), a);
  EXPECT_TRUE(memory(0x4009C, static_cast<uint32_t>(b.size())) == b);
  // The 90016 bytes of the second track fill 44 sectors only in part, leaving 96 bytes over. Zeros
  // after its end show that the rest of the last sector is not copied into board memory.
  EXPECT_EQ(memory(0x4009C + static_cast<uint32_t>(b.size()), 4), std::string(4, '\0'));

  // The log is compared in order, so a changed sequence fails as well as a lost event. The 44
  // sectors of the second track are read in two commands: 0x28 = 40 sectors from block 1, then 4
  // from block 0x29 = 41. The byte total is 116 + 90016 = 90132.
  EXPECT_EQ(events({"KX START", "KX HALT", "KX RESET", "HOST WAIT", "PROG", "CD CDB"}),
            (std::vector<std::string>{
                "KX HALT",
                "KX START 0x8100 ZARNOMBER2/LUMBREX",
                "HOST WAIT 1",
                "KX HALT",
                "KX START 0x80A0 ZARNOMBER2/LUMBREX",
                "CD CDB 00 00 00 00 00 00",
                "CD CDB 43 00 00 00 00 00 01 03 24 00",
                "CD CDB 28 00 00 00 00 00 00 00 01 00",
                "CD CDB 28 00 00 00 00 01 00 00 28 00",
                "CD CDB 28 00 00 00 00 29 00 00 04 00",
                "PROG LUMBREX done tracks=2 bytes=90132",
                "CD CDB 1B 00 00 00 00 00",
                "HOST WAIT 2",
                "KX HALT",
                "KX START 0x8060 ZARNOMBER2/LUMBREX",
                "PROG LUMBREX error AGC file 1 at 0x40000: runs past board memory",
                "PROG LUMBREX done files=2 packets=1 triangles=1",
            }));
  EXPECT_TRUE(logged("KX PACKET 04 1000 0x2FC00"));
  EXPECT_EQ(events({"KX PACKET 04"}).front(), "KX PACKET 04 16384 0x8000");
  EXPECT_TRUE(logged("KX PACKET 04 16384 0xC000"));
  EXPECT_TRUE(logged("KX PACKET 04 7232 0x10000"));
  EXPECT_TRUE(memory(0x8000, 40000) == player);
}

TEST_F(Brastoke, ServesNinetyNineTracksAndWarnsAboutTheRest) {
  for (int i = 0; i < 100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%03d.afm", i);
    e2e::write_file(path(name), afm(4, 'm'));
  }
  e2e::write_file(path("p.col"), palette(1024));
  e2e::write_file(path("files.lst"), "m*.afm\n");
  auto r = tool("brastoke", {"@files.lst", "p.col"});  // the expansion finds all 100
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("ＡＦＭファイルは最大99個までしか転送できません。1個のＡＦＭファイルは転送しませんでした。\n"),
            std::string::npos);
  EXPECT_EQ(u32(0x30800), 99u);
  EXPECT_EQ(u32(0x28000), 99u);
  EXPECT_EQ(u32(0x30000), 0u);
  EXPECT_EQ(u32(0x30804), 0x40000u) << "no AGC file: the motion starts at 0x40000";
  // Each track is 16 + 4 = 20 bytes. Entry 98, counted from zero, is the last one and points to
  // 0x40000 + 1960, and all 99 tracks together make the 1980 bytes in the player's report.
  EXPECT_EQ(u32(0x30804 + 4 * 98), 0x40000u + 98 * 20);
  EXPECT_TRUE(logged("PROG LUMBREX done tracks=99 bytes=1980"));
}

TEST_F(Brastoke, UsageAndFileErrors) {
  e2e::write_file(path("a.afm"), afm(4, 'a'));
  e2e::write_file(path("p.col"), palette(1024));
  e2e::write_file(path("q.col"), palette(1024));
  e2e::write_file(path("m.agc"), agc_one_triangle());
  expect_refused("brastoke", kBanner, kUsage, {
      {{}, true, ""},
      {{"-?", "a.afm", "p.col"}, true, ""},
      {{"a.afm", "-B"}, true, "オプション(-B)の記述が誤っています\n"},
      {{"-x", "a.afm"}, true, "オプション(-x)は誤りです\n"},
      {{"a.afm", "back.bg8"}, true, "'back.bg8': このような拡張子のファイル名は指定できません\n"},
      {{"a.afm", "model.suf"}, true, "'model.suf': このような拡張子のファイル名は指定できません\n"},
      {{"a.afm", "noext"}, true, "'noext': 拡張子なしのファイル名は指定できません\n"},
      {{"a.afm", "p.col", "q.col"}, true, "パレットファイル(.COL)が２つ以上指定されています\n"},
      {{"-Bnone.bin", "a.afm", "p.col"}, false, "ファイル(none.bin)が見つかりません\n"},
      {{"m.agc", "p.col"}, true, "ＡＦＭファイル(.AFM)が指定されていません\n"},
      {{"a.afm", "m.agc"}, true, "パレットファイル(.COL)が指定されていません\n"},
      {{"a.afm", "gone.agc", "p.col"}, false, "ファイル(gone.agc)が見つかりません\n"},
      {{"gone.afm", "p.col"}, false, "ファイル(gone.afm)が見つかりません\n"},
      {{"a.afm", "gone.col"}, false, "ファイル(gone.col)が見つかりません\n"},
  });
  EXPECT_TRUE(log().empty()) << "no error reaches the board";

  // Without the board's drivers.
  auto r = e2e::run(dir, "brastoke", {"a.afm", "p.col"}, "KX3D_BOARD='" + path("none") + "'");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, kBanner + "TGKX.SYSが組み込まれていません\n");

  // Board failures: the message alone; the board is not reset. The halts are packets
  // like any other: nothing is written into a board that was not stopped.
  const std::string transfer = "KX-3Dへのバイナリデータ転送に失敗しました\n";
  expect_board_failures("brastoke", {"a.afm", "p.col"}, kBanner,
                        {{"busy", "KX-3Dが動作中です。KX-3Dへのプログラム転送ができません\n"},
                         {"short-send 3", transfer},
                         {"fail-start", "KX-3Dの起動に失敗しました\n"},
                         {"short-send 1", transfer},
                         {"short-send 5", transfer}},
                        [&] {
                          EXPECT_FALSE(logged("KX RESET"));
                          EXPECT_FALSE(logged("KX PACKET 04 1024 0x2FC00")) << "no palette written";
                        });
}

// Files that cannot take their place in board memory are refused, named, before the
// board is touched: an empty one (the next file would lie on its address), one that
// runs past the 16 MiB of board memory from its address (also one of 4 GiB, whose size
// no longer wraps to nothing), and a FIFO (refused as a folder is).
TEST_F(Brastoke, RefusesFilesThatCannotTakeTheirPlaceBeforeTouchingTheBoard) {
  e2e::write_file(path("a.afm"), afm(4, 'a'));
  e2e::write_file(path("p.col"), palette(1024));
  e2e::write_file(path("m.agc"), agc_one_triangle());
  for (const char* f : {"empty.agc", "empty.afm", "empty.col"}) e2e::write_file(path(f), "");
  auto sized = [&](const char* name, uint64_t size) {
    e2e::write_file(path(name), "");
    ASSERT_EQ(::truncate(path(name).c_str(), static_cast<off_t>(size)), 0);
  };
  sized("huge.afm", 4ull << 30);
  sized("big.afm", 16u << 20);
  sized("big.agc", 16u << 20);
  sized("big.col", (16u << 20) - 0x2FC00 + 1);
  sized("fill.agc", (16u << 20) - 0x40000);  // exactly up to the end of board memory
  ASSERT_EQ(::mkfifo(path("pipe.afm").c_str(), 0644), 0);
  const std::string too_large = "のサイズが大きすぎます\n";
  expect_refused("brastoke", kBanner, kUsage, {
      {{"a.afm", "empty.agc", "p.col"}, false, "ファイル(empty.agc)が空です\n"},
      {{"empty.afm", "p.col"}, false, "ファイル(empty.afm)が空です\n"},
      {{"a.afm", "empty.col"}, false, "ファイル(empty.col)が空です\n"},
      {{"huge.afm", "a.afm", "p.col"}, false, "ファイル(huge.afm)" + too_large},
      {{"m.agc", "big.afm", "p.col"}, false, "ファイル(big.afm)" + too_large},
      {{"a.afm", "big.agc", "p.col"}, false, "ファイル(big.agc)" + too_large},
      {{"a.afm", "big.col"}, false, "ファイル(big.col)" + too_large},
      {{"fill.agc", "a.afm", "p.col"}, false, "ファイル(a.afm)" + too_large},
      {{"pipe.afm", "p.col"}, false, "ファイル(pipe.afm)が見つかりません\n"},
  });
  EXPECT_TRUE(log().empty()) << "the board is not touched";
}

// Response-file lines are read whole: 40 names on one line (as "echo *.AFM > list.rsp"
// writes) run as they would from the command line.
TEST_F(Brastoke, ResponseFileLinesOfAnyLengthKeepTheirNames) {
  std::string line;
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%02d.AFM", i);
    e2e::write_file(path(name), afm(4, 'm'));
    line += std::string(name) + " ";
  }
  ASSERT_GT(line.size(), 254u);
  e2e::write_file(path("list.rsp"), line + "\n");
  e2e::write_file(path("p.col"), palette(1024));
  auto r = tool("brastoke", {"@list.rsp", "p.col"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(u32(0x30800), 40u);
  EXPECT_TRUE(logged("PROG LUMBREX done tracks=40 bytes=800"));
}

// A stop signal while the tracks are served ends the run through the failure exit: the
// message, exit status 1, the target disabled and the device closed; the board is not
// reset, as on every failure of this host.
TEST_F(Brastoke, StopSignalDuringTheServeEndsTheRun) {
  e2e::write_file(path("a.afm"), afm(4, 'a'));
  e2e::write_file(path("p.col"), palette(1024));
  set_config({"poll-budget 4000000000"});  // the player's first event never comes
  const auto r = e2e::run_signalled(launch("brastoke", {"a.afm", "p.col"}), SIGINT,
                                    [&] { return logged("TG REQ 08 00 00 0"); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, kBanner + "シグナル(SIGINT)で中断しました\n");
  expect_target_disabled_last();
  EXPECT_FALSE(logged("KX RESET"));
}

// An arrow key typed on the terminal is no Esc: it does not cut a READ(10) short, so
// the second track, read in pieces, arrives whole.
TEST_F(Brastoke, AnArrowKeyDoesNotCutATransfer) {
  e2e::write_file(path("a.afm"), afm(100, 'a'));
  e2e::write_file(path("b.afm"), afm(90000, 'b'));  // READ(10)s of 40 sectors
  e2e::write_file(path("p.col"), palette(1024));
  const auto t = e2e::run_on_terminal(launch("brastoke", {"a.afm", "b.afm", "p.col"}), "\x1b[B", false);
  EXPECT_EQ(t.result.code, 0) << t.result.out << t.result.err;
  EXPECT_TRUE(t.modes_kept);
  EXPECT_TRUE(logged("PROG LUMBREX done tracks=2 bytes=90132"));
  for (const std::string& l : log()) EXPECT_EQ(l.find("error"), std::string::npos) << l;
}

}  // namespace
