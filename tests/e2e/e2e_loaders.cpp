// torvinel, hasmor and yallik against the board stand-in: addresses, 8 KB pieces,
// what they leave running, their messages and exit codes.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "board_fixture.h"
#include "platform/dos/services.h"
#include "platform/dos/textout.h"

namespace {

using e2e::le32;

const std::string kTorvinelUsage =
    "usage: torvinel <実行ファイル(*.BIN)> <読み込みアドレス> <実行開始アドレス>\n"
    "                <読み込みアドレス>を省略した時は、$8000 に読み込みます\n"
    "                <実行開始アドレス>を省略した時は、<読み込みアドレス>から実行します\n";
// Expected when KX3D_BOARD names a path that does not exist, from torvinel and yallik alike, with
// exit code 1.
const std::string kNoDriver = "KXPIO.SYSが組み込まれていません\n";

class Loaders : public e2e::BoardTest {};

TEST_F(Loaders, TorvinelLoadsAtTheAddressesGivenInEightKilobytePieces) {
  std::string program(20480, '\0');  // two and a half pieces
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<char>(i * 7);
  e2e::write_file(path("prog.bin"), program);
  struct Case {
    std::vector<std::string> addresses;
    uint32_t load, start;
  };
  const Case cases[] = {
      {{}, 0x8000, 0x8000},
      {{"9000"}, 0x9000, 0x9000},
      {{"$A000", "a100"}, 0xA000, 0xA100},
      {{"0x10000", "$8100"}, 0x10000, 0x8100},
      {{"9000h", "a100H"}, 0x9000, 0xA100},  // the DOS way of writing hexadecimal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.addresses));
    e2e::write_file(board + "/board.log", "");
    std::vector<std::string> args = {"prog.bin"};
    args.insert(args.end(), c.addresses.begin(), c.addresses.end());
    auto r = tool("torvinel", args);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(memory(c.load, 20480) == program);
    char a0[48], a1[48], a2[48], st[48];
    std::snprintf(a0, sizeof a0, "KX PACKET 04 8192 0x%X", c.load);
    std::snprintf(a1, sizeof a1, "KX PACKET 04 8192 0x%X", c.load + 8192);
    std::snprintf(a2, sizeof a2, "KX PACKET 04 4096 0x%X", c.load + 16384);
    std::snprintf(st, sizeof st, "KX START 0x%X", c.start);
    const auto ev = events({"KX PACKET 04", "KX START", "KX HALT", "KX RESET", "HOST WAIT"});
    ASSERT_EQ(ev.size(), 8u) << testing::PrintToString(ev);
    EXPECT_EQ(std::vector<std::string>(ev.begin(), ev.begin() + 6),
              (std::vector<std::string>{"KX RESET", "HOST WAIT 2", "KX HALT", a0, a1, a2}));
    EXPECT_EQ(ev[6].substr(0, std::strlen(st) + 1), std::string(st) + " ");
    EXPECT_EQ(ev[7], "HOST WAIT 3");
  }
}

TEST_F(Loaders, TorvinelFailuresEndWithExitOne) {
  e2e::write_file(path("prog.bin"), "ZARNOMBER2/TEST");
  auto r = tool("torvinel", {});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, kTorvinelUsage);
  for (const char* bad : {"80g0", "-1", "$", "100000000", "h", "8000hh", "$8000h"}) {
    r = tool("torvinel", {"prog.bin", "8000", bad});
    EXPECT_EQ(r.code, 1) << bad;
    EXPECT_EQ(r.out, std::string("アドレス ") + bad + " は16進数で指定してください\n");
  }
  EXPECT_TRUE(events({"KX PACKET"}).empty()) << "the board is not touched";

  // A program that cannot be opened: reported, the board is started all the same.
  r = tool("torvinel", {"gone.bin", "9000"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "ファイル gone.bin がオープンできませんでした\n");
  EXPECT_TRUE(events({"KX PACKET 04"}).empty());
  EXPECT_EQ(events({"KX START"}).back().substr(0, 15), "KX START 0x9000");

  r = e2e::run(dir, "torvinel", {"prog.bin"}, "KX3D_BOARD='" + path("none") + "'");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, kNoDriver);

  // Asked for the usage: it is printed and the board is left alone.
  e2e::write_file(board + "/board.log", "");
  for (const char* help : {"-?", "-h", "--help", "/?"}) {
    r = tool("torvinel", {help});
    EXPECT_EQ(r.code, 1) << help;
    EXPECT_EQ(r.out, kTorvinelUsage) << help;
  }
  EXPECT_TRUE(log().empty());
}

// A step the board did not take (the reset, the halt, a piece of the program, the
// start) is reported with the system's text and ends the run with exit status 1; the
// steps stay as they are, so the start is still tried. A file that runs past the end of
// board memory, from a high load address or by its size (5 GiB), stops at its first
// piece the board refuses.
TEST_F(Loaders, StepsTheBoardDidNotTakeEndWithExitOne) {
  e2e::write_file(path("prog.bin"), std::string(20480, 'p'));  // 3 pieces: sends 3 to 8
  e2e::write_file(path("huge.bin"), "");
  ASSERT_EQ(::truncate(path("huge.bin").c_str(), 5ll << 30), 0);
  const std::string transfer = "KX-3Dへのバイナリデータ転送に失敗しました\n";
  const std::string start = "KX-3Dの起動に失敗しました\n";
  struct Case {
    std::vector<std::string> config;
    std::vector<std::string> args;
    std::string out;
    std::string started;  // the start's line in the log
  };
  const Case cases[] = {
      {{"fail-start"}, {"prog.bin"}, start, "KX PROTOCOL start refused"},
      {{"short-send 1"}, {"prog.bin"}, transfer, "KX START 0x8000"},  // the reset
      {{"short-send 2"}, {"prog.bin"}, transfer, "KX START 0x8000"},  // the halt
      {{"short-send 6"}, {"prog.bin"}, transfer, "KX START 0x8000"},  // the second piece
      {{"short-send 9"}, {"prog.bin"}, start, "KX SHORT 9 8"},        // the start
      {{"short-send 4", "fail-start"}, {"prog.bin"}, transfer + start, "KX PROTOCOL start refused"},
      {{}, {"prog.bin", "FFFFFF"}, transfer, "KX START 0xFFFFFF"},
      {{}, {"huge.bin"}, transfer, "KX START 0x8000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.config) + testing::PrintToString(c.args));
    e2e::write_file(board + "/board.log", "");
    set_config(c.config);
    const auto r = tool("torvinel", c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, c.out);
    const auto kx = events({"KX START", "KX PROTOCOL start", "KX SHORT 9"});
    ASSERT_EQ(kx.size(), 1u) << testing::PrintToString(kx);
    EXPECT_EQ(kx[0].substr(0, c.started.size()), c.started);
    EXPECT_LE(events({"KX SHORT"}).size(), 1u) << "no piece is sent after a refused one";
  }

  // hasmor takes the same steps.
  set_config({"fail-start"});
  const auto r = tool_copy(path("tools"), "hasmor", {"hasmor.bin"}, {});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, start);
}

// A stop signal during a wait ends the run at once with its message and exit status 1;
// the steps after it are not taken.
TEST_F(Loaders, StopSignalsEndTheLoadersAtOnce) {
  e2e::write_file(path("prog.bin"), "ZARNOMBER2/TEST");
  e2e::write_file(board + "/config", "");  // the seconds clock as it is: the reset waits
  struct Case {
    std::string program;
    int sig;
  };
  for (const Case& c : {Case{"torvinel", SIGINT}, Case{"hasmor", SIGHUP}}) {
    SCOPED_TRACE(c.program);
    e2e::write_file(board + "/board.log", "");
    const auto r = e2e::run_signalled(launch(c.program, {"prog.bin"}), c.sig,
                                      [&] { return logged("HOST WAIT 2"); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, std::string("シグナル ") + dos::signal_name(c.sig) + " で中断しました\n");
    EXPECT_TRUE(events({"KX HALT", "KX START", "KX PACKET 04"}).empty());
  }
}

TEST_F(Loaders, HasmorLoadsTheInitialiserBesideItAndLeavesItRunning) {
  // A nonzero word beforehand, so that the 0 read from it at the end shows that the run changed
  // it.
  poke(0x2F000, std::string("\x03\x00", 2));
  auto r = tool_copy(path("tools"), "hasmor", {"hasmor.bin"}, {"ignored"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(memory(0x8000, 19), "ZARNOMBER2/HASMORBG");
  // The order matters: reset, wait and halt come before the start, which is at 0x8100, 0x100 above
  // the load address. The program's own line has to appear before the final wait.
  EXPECT_EQ(events({"KX START", "KX HALT", "KX RESET", "HOST WAIT", "PROG"}),
            (std::vector<std::string>{"KX RESET", "HOST WAIT 2", "KX HALT",
                                      "KX START 0x8100 ZARNOMBER2/HASMORBG", "PROG HASMOR done mode=0",
                                      "HOST WAIT 3"}));
  EXPECT_EQ(u16(0x2F000), 0);

  // Without hasmor.bin beside it or in the current folder.
  r = tool_copy(path("bare"), "hasmor", {}, {});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "ファイル hasmor.bin がオープンできませんでした\n");
  // As with torvinel, a missing file gives exit code 1 but the start is still issued.
  EXPECT_EQ(events({"KX START"}).back().substr(0, 15), "KX START 0x8100");
}

TEST_F(Loaders, YallikReportsOnlyWhatItReadFromTheBoard) {
  // Counts above 65535 print in full.
  poke(0x28000, std::string("\x02\x00\x00\x00", 4) + le32(200000) + le32(70000));
  auto r = tool_copy(path("tools"), "yallik", {}, {});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(e2e::read_file(path("tools/yallik.txt")),
            "ハードディスクからの転送が間に合いませんでした。\n作画設定の転送レートを低くしてください。\n"
            "転送が間に合わなかったフレーム数: 70000 (全 200000 フレーム中)\n");
  EXPECT_EQ(events({"KX"}), (std::vector<std::string>{"KX PACKET 03 132 0x28000", "KX RECV 132"}))
      << "one memory read, nothing else";

  // The report follows the output charset.
  dos::set_output_charset(dos::Charset::Cp932);
  const std::string sjis = dos::encode_text("ハードディスクからの転送は間に合っていました。\n");
  dos::reset_output_charset();
  ASSERT_NE(sjis, "ハードディスクからの転送は間に合っていました。\n");
  poke(0x28000, std::string("\x02\x00\x00\x00", 4) + le32(10) + le32(0));
  tool_copy(path("tools"), "yallik", {}, {}, "KX3D_CHARSET=cp932");
  EXPECT_EQ(e2e::read_file(path("tools/yallik.txt")), sjis);

  // Any argument: the banner on the standard error, no report.
  std::remove(path("tools/yallik.txt").c_str());
  r = tool_copy(path("tools"), "yallik", {}, {"x"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "YALLIK Ver.1.02\nDROMMEL の実行結果をファイル YALLIK.TXT に出力します。\n");
  EXPECT_FALSE(e2e::exists(path("tools/yallik.txt")));

  // A run that cannot write a new report removes the last one: a board read that
  // fails, a board that is not there.
  const std::string no_board = "KX3D_BOARD='" + path("none") + "'";
  struct Failure {
    std::vector<std::string> config;
    std::string env;
    std::string out;
  };
  for (const Failure& f : {Failure{{"short-send 1"}, "", "KX-3Dから実行結果が読み込めませんでした\n"},
                           Failure{{}, no_board, kNoDriver}}) {
    SCOPED_TRACE(f.out);
    e2e::write_file(path("tools/yallik.txt"), "the last run's verdict\n");
    set_config(f.config);
    r = tool_copy(path("tools"), "yallik", {}, {}, f.env);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, f.out);
    EXPECT_FALSE(e2e::exists(path("tools/yallik.txt")));
  }

  // A report that is no regular file is refused.
  set_config({});
  ::mkdir(path("tools/yallik.txt").c_str(), 0755);
  r = tool_copy(path("tools"), "yallik", {}, {});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "ファイル " + path("tools/yallik.txt") + " は通常のファイルではないので書き込めません\n");
}

}  // namespace
