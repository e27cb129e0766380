// End-to-end runs of tarvock's preview on a board folder: what reaches board memory
// (mode word, packets from 0x40004 with their total, box, palette), the protocol in
// board.log for a downloaded and a resident viewer, the host buffer's flushes, a
// mirrored placement, and the board failures that end a run.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_model_inputs.h"
#include "e2e_support.h"

namespace {

using Lines = std::vector<std::string>;

const char* const ENV_CHARSET = "KX3D_CHARSET=utf8";
using e2e::PLATE_SUF;
using e2e::COLORS_ATR;

class Preview : public e2e::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    board = path("board");
    ASSERT_EQ(e2e::run(dir, "kx3d-board", {"init", board}).code, 0);
    config("");
    e2e::write_file(path("plate.suf"), PLATE_SUF);
    e2e::write_file(path("colors.atr"), COLORS_ATR);
  }
  e2e::RunResult tarvock(const std::vector<std::string>& args,
                         const std::string& program = KX_BIN_DIR "/tarvock") {
    return e2e::run_program(dir, program, args, env());
  }
  std::string env() const { return "KX3D_BOARD='" + board + "' " + ENV_CHARSET; }
  // The board's settings; the seconds advance at every read, so waits take no time.
  void config(const std::string& text) {
    e2e::write_file(board + "/config", "clock fast\n" + text);
  }

  // board.log's lines from line `from` (0-based), without their sequence numbers.
  Lines log(size_t from = 0) const {
    std::istringstream in(e2e::read_file(board + "/board.log"));
    Lines out;
    std::string l;
    for (size_t n = 0; std::getline(in, l); ++n)
      if (n >= from) out.push_back(l.substr(l.find(' ') + 1));
    return out;
  }
  std::string memory(uint32_t address, uint32_t length) const {
    return e2e::read_file(board + "/memory.bin").substr(address, length);
  }
  uint32_t u16(uint32_t address) const {
    const std::string b = memory(address, 2);
    return static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8;
  }
  int16_t s16(uint32_t address) const { return static_cast<int16_t>(u16(address)); }
  uint32_t u32(uint32_t address) const { return u16(address) | u16(address + 2) << 16; }
  static bool has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  static size_t index_of(const Lines& lines, const std::string& line) {
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
  }

  std::string board;
};

TEST_F(Preview, DownloadedThenResidentViewerGetsTheModel) {
  auto r = tarvock({"-kx3d-pe", "plate.suf", "colors.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "使用色数: 2 色\nparts plate :     3△\nobj plate :     3△\n");
  // The viewer image (12288 bytes beside the program) in 8 KB pieces, then its boot.
  Lines l = log();
  EXPECT_EQ(Lines(l.begin(), l.begin() + 4),
            (Lines{"KX PACKET 01 0 -", "KX HALT", "KX PACKET 03 32 0x8000", "KX RECV 32"}));
  EXPECT_TRUE(has(l, "KX PACKET 04 8192 0x8000"));
  EXPECT_TRUE(has(l, "KX PACKET 04 4096 0xA000"));
  const size_t boot = index_of(l, "KX PACKET 02 0 0x8100");
  ASSERT_LT(boot, l.size());
  EXPECT_EQ(l[boot + 2], "HOST WAIT 3");
  EXPECT_EQ(l[boot + 3], "KX PACKET 01 0 -");
  // Then the data and the start at 0x8060; the viewer's check passes.
  EXPECT_EQ(Lines(l.begin() + boot + 5, l.begin() + boot + 11),
            (Lines{"KX PACKET 04 2 0x8020", "KX SEND 2", "KX PACKET 04 2 0x8022", "KX SEND 2",
                   "KX PACKET 04 4 0x40000", "KX SEND 4"}));
  EXPECT_EQ(l.back(), "PROG PORLENT done mode=1 packets=2 triangles=3 bytes=84");
  for (const std::string& line : l) EXPECT_EQ(line.find("error"), std::string::npos) << line;

  // Board memory: mode 1 and 0; a facet packet of two triangles (n = 27) and a flat one
  // (n = 13), 84 bytes; the box at the automatic scale 819/32768; the palette.
  EXPECT_EQ(u16(0x8020), 1u);
  EXPECT_EQ(u16(0x8022), 0u);
  EXPECT_EQ(u32(0x40000), 84u);
  EXPECT_EQ(u16(0x40004), 0x221Bu);
  EXPECT_EQ(u16(0x40004 + 54), 0xBEEFu);
  EXPECT_EQ(u16(0x40004 + 56), 0x200Du);
  EXPECT_EQ(u16(0x40004 + 56 + 26), 0xBEEFu);
  const int16_t box[6] = {0, 0, 0, 16380, 819, 8190};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s16(0x2F7F0 + 2 * i), box[i]) << i;
  ASSERT_EQ(e2e::run(dir, "tarvock", {"colors.atr"}, ENV_CHARSET).code, 0);
  EXPECT_EQ(memory(0x2FC00, 1024), e2e::read_file(path("colors.COL")));

  // A second run finds the viewer resident: no download and no boot start.
  const size_t before = l.size();
  r = tarvock({"-kx3d-pa", "plate.suf", "colors.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  l = log(before);
  EXPECT_EQ(Lines(l.begin(), l.begin() + 5),
            (Lines{"KX PACKET 01 0 -", "KX HALT", "KX PACKET 03 32 0x8000", "KX RECV 32",
                   "KX PACKET 04 2 0x8020"}));
  EXPECT_FALSE(has(l, "KX PACKET 02 0 0x8100"));
  EXPECT_EQ(l.back(), "PROG PORLENT done mode=0 packets=2 triangles=3 bytes=84");
  EXPECT_EQ(u16(0x8020), 0u);
}

TEST_F(Preview, FullHostBufferIsSentBeforeThe41stPacket) {
  // One unshaded polygon of 843 points: 841 flat triangles, 40 packets of 21 and one.
  std::ostringstream suf;
  suf << "obj suf disc {\n  atr lamp\n  prim poly (";
  for (int i = 0; i < 843; ++i) {
    const double a = 2 * M_PI * i / 843;
    suf << ' ' << std::lround(1000 * std::cos(a)) << ' ' << std::lround(1000 * std::sin(a))
        << " 0";
  }
  suf << " )\n}\n";
  e2e::write_file(path("disc.suf"), suf.str());
  const auto r = tarvock({"-kx3d", "disc.suf", "colors.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const Lines l = log();
  const size_t first = index_of(l, "KX PACKET 04 20320 0x40004");
  const size_t second = index_of(l, "KX PACKET 04 28 0x44F64");
  EXPECT_LT(first, second);
  EXPECT_LT(second, l.size());
  EXPECT_EQ(u32(0x40000), 20348u);
  EXPECT_EQ(u16(0x40004 + 40 * 508), 0x200Du);
  EXPECT_EQ(l.back(), "PROG PORLENT done mode=1 packets=41 triangles=841 bytes=20348");
}

TEST_F(Preview, MirroredPlacementReversesTheTriangles) {
  e2e::write_file(path("quad.suf"),
                  "obj suf quad { atr lamp prim poly ( 10 0 0  40 0 0  40 30 0  10 30 0 ) }\n");
  e2e::write_file(path("mirror.frm"), "fram {\n  eye deg ( 60 )\n  { scal ( -1 1 1 ) obj quad }\n}\n");
  const auto r = tarvock({"-kx3d", "mirror.frm", "quad.suf", "colors.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // Flat triangles are c y z x three times; at the scale 409/32768 the mirrored quad's
  // triangles come as (3, 2, 0) and (2, 1, 0).
  const int points[4][2] = {{10, 0}, {40, 0}, {40, 30}, {10, 30}};
  const int order[6] = {3, 2, 0, 2, 1, 0};
  for (int v = 0; v < 6; ++v) {
    const uint32_t at = 0x40004 + 2 + 2 * (12 * (v / 3) + 4 * (v % 3));
    EXPECT_EQ(s16(at + 2), points[order[v]][1] * 409) << v;   // y
    EXPECT_EQ(s16(at + 6), -points[order[v]][0] * 409) << v;  // x
  }
}

TEST_F(Preview, BoardFailuresEndTheRun) {
  struct Case {
    const char* config;
    std::string message;
  } cases[] = {
      {"short-send 1\n", "KX-3Dへのバイナリデータ転送に失敗しました\n"},  // the halt
      {"short-send 2\n", "KX-3Dへのバイナリデータ転送に失敗しました\n"},  // the viewer's identifier
      {"short-send 3\n", "KX-3Dへのバイナリデータ転送に失敗しました\n"},  // the download
      {"short-send 12\n", "KX-3Dへのバイナリデータ転送に失敗しました\n"},  // the zero word
      {"fail-start\n", "KX-3Dの起動に失敗しました\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    ASSERT_EQ(e2e::run(dir, "kx3d-board", {"init", board}).code, 0);
    config(c.config);
    const auto r = tarvock({"-kx3d", "plate.suf", "colors.atr"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, c.message);
    EXPECT_FALSE(has(log(), "KX PACKET 02 0 0x8060"));
    if (std::string(c.config) == "short-send 2\n") {
      EXPECT_FALSE(has(log(), "KX PACKET 04 8192 0x8000")) << "no viewer downloaded";
    }
  }

  // A copy of the program with no viewer beside it, and none in the current folder.
  ASSERT_EQ(e2e::run(dir, "kx3d-board", {"init", board}).code, 0);
  config("");
  ASSERT_EQ(std::system(("cp '" KX_BIN_DIR "/tarvock' '" + path("tarvock") + "'").c_str()), 0);
  auto r = tarvock({"-kx3d", "plate.suf", "colors.atr"}, path("tarvock"));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "ファイル PORLENT.BIN は見つかりませんでした\n");
  // In the current folder it is found.
  ASSERT_EQ(std::system(("cp '" KX_BIN_DIR "/PORLENT.BIN' '" + path("PORLENT.BIN") + "'").c_str()), 0);
  r = tarvock({"-kx3d", "plate.suf", "colors.atr"}, path("tarvock"));
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has(log(), "KX PACKET 04 8192 0x8000"));

  // A given scale too large for the model is refused as in a file run.
  r = tarvock({"-kx3d", "-s820", "plate.suf", "colors.atr"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("スケールの値が大きすぎます\n"), std::string::npos) << r.out;
}

}  // namespace
