// torvinel, hasmor and yallik against the board stand-in: addresses, 8 KB pieces,
// what they leave running, their messages and exit codes.
#include <sys/stat.h>

#include <cstring>

#include "board_fixture.h"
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
  // The pattern repeats every 256 bytes, so it looks the same in each 8 KB piece; the logged
  // packet addresses below are what tell the pieces apart.
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<char>(i * 7);
  e2e::write_file(path("prog.bin"), program);
  struct Case {
    std::vector<std::string> addresses;
    uint32_t load, start;
  };
  // No address means $8000 for both; a single one serves as load and start. Digits are hexadecimal
  // with "$", "0x" or no prefix, and the start may lie below the load address, as in the last
  // case.
  const Case cases[] = {
      {{}, 0x8000, 0x8000},
      {{"9000"}, 0x9000, 0x9000},
      {{"$A000", "a100"}, 0xA000, 0xA100},
      {{"0x10000", "$8100"}, 0x10000, 0x8100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.addresses));
    // Each case must see its own events alone, or the count of 8 below would fail from the second
    // case on.
    e2e::write_file(board + "/board.log", "");
    std::vector<std::string> args = {"prog.bin"};
    args.insert(args.end(), c.addresses.begin(), c.addresses.end());
    auto r = tool("torvinel", args);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "");
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 20480 bytes.
    EXPECT_TRUE(memory(c.load, 20480) == program);
    char a0[48], a1[48], a2[48], st[48];
    // Loading at 0x9000 must give packets at 0x9000, 0xB000 and 0xD000, the last one with the
    // remaining 4096 bytes.
    std::snprintf(a0, sizeof a0, "KX PACKET 04 8192 0x%X", c.load);
    std::snprintf(a1, sizeof a1, "KX PACKET 04 8192 0x%X", c.load + 8192);
    std::snprintf(a2, sizeof a2, "KX PACKET 04 4096 0x%X", c.load + 16384);
    std::snprintf(st, sizeof st, "KX START 0x%X", c.start);
    const auto ev = events({"KX PACKET 04", "KX START", "KX HALT", "KX RESET", "HOST WAIT"});
    // Stops the test here on a wrong count, because the lines below index up to ev[7].
    ASSERT_EQ(ev.size(), 8u) << testing::PrintToString(ev);
    EXPECT_EQ(std::vector<std::string>(ev.begin(), ev.begin() + 6),
              (std::vector<std::string>{"KX RESET", "HOST WAIT 2", "KX HALT", a0, a1, a2}));
    // The space after the address is compared too, so 0x8000 cannot match a longer number that
    // begins with it. What follows on the line is left open.
    EXPECT_EQ(ev[6].substr(0, std::strlen(st) + 1), std::string(st) + " ");
    EXPECT_EQ(ev[7], "HOST WAIT 3");
  }
}

TEST_F(Loaders, TorvinelFailuresEndWithExitOne) {
  e2e::write_file(path("prog.bin"), "ZARNOMBER2/TEST");
  auto r = tool("torvinel", {});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, kTorvinelUsage);
  // In turn a letter that is no hex digit, a sign, a prefix without digits, and nine digits, which
  // is 2^32 and one more than 32 bits hold. The load address before it is valid, so the start
  // address alone causes the refusal.
  for (const char* bad : {"80g0", "-1", "$", "100000000"}) {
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
  // back() takes the latest start, and 15 characters are just the length of "KX START 0x9000", so
  // the rest of the line does not matter.
  EXPECT_EQ(events({"KX START"}).back().substr(0, 15), "KX START 0x9000");

  r = e2e::run(dir, "torvinel", {"prog.bin"}, "KX3D_BOARD='" + path("none") + "'");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, kNoDriver);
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
  // The poked block is a 4-byte field, then the total and then the late frames, while the report
  // prints the late ones first. Cut to 16 bits, 70000 would show as 4464.
  auto r = tool_copy(path("tools"), "yallik", {}, {});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(e2e::read_file(path("tools/yallik.txt")),
            "ハードディスクからの転送が間に合いませんでした。\n作画設定の転送レートを低くしてください。\n"
            "転送が間に合わなかったフレーム数: 70000 (全 200000 フレーム中)\n");
  // No reset, halt or start may appear here, as reading the results must not disturb the board.
  // The read covers 132 bytes, of which the test filled the first 12.
  EXPECT_EQ(events({"KX"}), (std::vector<std::string>{"KX PACKET 03 132 0x28000", "KX RECV 132"}))
      << "one memory read, nothing else";

  // The report follows the output charset.
  dos::set_output_charset(dos::Charset::Cp932);
  const std::string sjis = dos::encode_text("ハードディスクからの転送は間に合っていました。\n");
  dos::reset_output_charset();
  // Guards the comparison below: if encoding left the text unchanged, a report written without
  // conversion would pass as well.
  ASSERT_NE(sjis, "ハードディスクからの転送は間に合っていました。\n");
  poke(0x28000, std::string("\x02\x00\x00\x00", 4) + le32(10) + le32(0));
  tool_copy(path("tools"), "yallik", {}, {}, "KX3D_CHARSET=cp932");
  // A late count of 0 selects this one-line message instead of the three lines with the counts.
  EXPECT_EQ(e2e::read_file(path("tools/yallik.txt")), sjis);

  // Any argument: the banner on the standard error, no report.
  std::remove(path("tools/yallik.txt").c_str());
  r = tool_copy(path("tools"), "yallik", {}, {"x"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "YALLIK Ver.1.02\nDROMMEL の実行結果をファイル YALLIK.TXT に出力します。\n");
  EXPECT_FALSE(e2e::exists(path("tools/yallik.txt")));

  // A board read that fails leaves no report.
  set_config({"short-send 1"});
  r = tool_copy(path("tools"), "yallik", {}, {});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "KX-3Dから実行結果が読み込めませんでした\n");
  // The earlier report was removed above, so a file found here could only come from a run that
  // should have written none.
  EXPECT_FALSE(e2e::exists(path("tools/yallik.txt")));

  // A report that cannot be written.
  set_config({});
  ::mkdir(path("tools/yallik.txt").c_str(), 0755);
  // A folder under the report's name makes opening it for writing fail whatever the user's rights.
  // The board settings are cleared first, or the read would fail before the report is reached.
  r = tool_copy(path("tools"), "yallik", {}, {});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "ファイル " + path("tools/yallik.txt") + " に書き込めませんでした\n");

  r = e2e::run(dir, "yallik", {}, "KX3D_BOARD='" + path("none") + "'");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, kNoDriver);
}

}  // namespace
