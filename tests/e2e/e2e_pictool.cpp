// pictool end to end: info, convert and dib on fixture pictures, and the failures that
// must leave no output behind.
#include <dirent.h>

#include <array>
#include <set>

#include "platform/owl/tests/bmp_builder.h"
#include "tests/e2e/e2e_support.h"

namespace {

using bmp_test::BmpLayout;
using bmp_test::make_bmp;

// Each test writes its fixture pictures into the scratch folder with put(), runs the real program
// there through pictool(), and then checks the exit code, the exact text of both streams and the
// bytes or names left on disk. Arguments are names relative to that folder, so the expected
// messages hold no scratch path.
class Pictool : public e2e::Scratch {
 protected:
  void put(const std::string& name, const std::vector<uint8_t>& bytes) {
    e2e::write_file(path(name), std::string(bytes.begin(), bytes.end()));
  }
  // Compared as a whole set, so a stray temporary or half-written file fails a test as surely as a
  // missing one.
  std::set<std::string> files() const {
    std::set<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    ::closedir(d);
    return names;
  }
  e2e::RunResult pictool(const std::vector<std::string>& args) { return e2e::run(dir, "pictool", args); }
};

// Samples differ from one pixel to the next, so swapped axes or shifted rows show up in byte
// comparisons. The casts wrap at 256: at x 255, y 239 the third sample is 494 - 256 = 238.
BmpLayout gradient(int width, int height) {
  return bmp_test::bgr_layout(width, height, [](int x, int y) {
    return std::array<uint8_t, 3>{uint8_t(x), uint8_t(y), uint8_t(x + y)};
  });
}

TEST_F(Pictool, InfoNamesHandlerSizeAndSubkind) {
  put("in.dat", make_bmp(gradient(256, 240)));
  auto r = pictool({"info", "in.dat"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "in.dat: 形式 BMP、256 x 240、種別 0\n");
  // A name ending in .BMP is read as kelvane reads it, by the bitmap class at its depth.
  put("in.bmp", make_bmp(gradient(256, 240)));
  r = pictool({"info", "in.bmp"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "in.bmp: 形式 BMP、256 x 240、24 ビット\n");

  r = pictool({"info", "missing.pic"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "missing.pic が開けません\n");
}

// info and dib take what kelvane's loading takes and refuse the rest saying why, in one
// line; convert names what its writer cannot hold.
TEST_F(Pictool, RefusalsSayWhyAndInfoAgreesWithTheLoader) {
  // Three 4-bit pixels take two bytes a row: 0x10 0x10 holds indices 1, 0, 1 and a padding nibble.
  BmpLayout four;
  four.width = 3;
  four.height = -2;  // top-down
  four.bits = 4;
  four.clr_used = 2;
  four.palette = {0x102030, 0xA0B0C0};
  four.rows = {{0x10, 0x10}, {0x01, 0x00}};
  // The same bytes go under two names because the name picks the reader: the .bmp one is accepted
  // at 4 bits, the .dat one is refused.
  put("four.bmp", make_bmp(four));
  put("four.dat", make_bmp(four));
  BmpLayout v5 = gradient(4, 2);
  v5.info_size = 124;
  put("v5.BMP", make_bmp(v5));
  BmpLayout rle = gradient(4, 2);
  rle.compression = 1;
  put("rle.bmp", make_bmp(rle));
  BmpLayout core = gradient(4, 2);
  core.info_size = 12;
  put("core.dat", make_bmp(core));
  // An 8-bit row is 2000 bytes, which info accepts, but convert to PPM needs 2000 x 3 = 6000 and
  // passes the writer's 4096. The rows start out as 24-bit data, hence the resize to one byte per
  // pixel.
  BmpLayout wide = bmp_test::bgr_layout(2000, 2, [](int, int) { return std::array<uint8_t, 3>{1, 2, 3}; });
  wide.bits = 8;
  wide.palette.assign(256, 0x102030);
  for (auto& row : wide.rows) row.resize(2000);
  put("wide8.bmp", make_bmp(wide));
  e2e::write_file(path("p3.ppm"), "P3\n1 1\n255\n1 2 3\n");
  e2e::write_file(path("g.pgm"), "P5\n1 1\n255\n\x07");
  // The explicit length, 9 header bytes and 3 samples, keeps the zeros; a plain literal would end
  // at the first one.
  e2e::write_file(path("max0.ppm"), std::string("P6 1 1 0\n\0\0\0", 12));
  // A maximum above 255 means two bytes per sample, so one pixel takes six.
  e2e::write_file(path("deep.ppm"), "P6 1 1 65535\n\x01\x02\x03\x04\x05\x06");
  // No pixels follow: the refusal has to come from the header alone, 1400 x 3 = 4200 bytes.
  e2e::write_file(path("long.ppm"), "P6 1400 1 255\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out, err;
  };
  const Case cases[] = {
      {{"info", "four.bmp"}, 0, "four.bmp: 形式 BMP、3 x 2、4 ビット\n", ""},
      {{"info", "v5.BMP"}, 0, "v5.BMP: 形式 BMP、4 x 2、24 ビット\n", ""},
      {{"info", "wide8.bmp"}, 0, "wide8.bmp: 形式 BMP、2000 x 2、8 ビット\n", ""},
      {{"info", "deep.ppm"}, 0, "deep.ppm: 形式 RGB|PPM、1 x 1、種別 1\n", ""},
      {{"info", "four.dat"}, 1, "", "four.dat を画像として読めません (4 ビット/画素には対応していません)\n"},
      {{"info", "rle.bmp"}, 1, "", "rle.bmp を画像として読めません (圧縮方式 1 の BMP には対応していません)\n"},
      {{"dib", "core.dat", "o.bmp"}, 1, "",
       "core.dat を画像として読めません (BMP の情報ヘッダが 12 バイトです、40 バイト以上が必要です)\n"},
      {{"info", "p3.ppm"}, 1, "",
       "p3.ppm を画像として読めません (Netpbm の P3 形式には対応していません、読めるのは P6 の PPM だけです)\n"},
      {{"info", "g.pgm"}, 1, "",
       "g.pgm を画像として読めません (Netpbm の P5 形式には対応していません、読めるのは P6 の PPM だけです)\n"},
      {{"info", "max0.ppm"}, 1, "", "max0.ppm を画像として読めません (PPM の最大値 0 は 1..65535 の外です)\n"},
      {{"info", "long.ppm"}, 1, "", "long.ppm を画像として読めません (1 行 4200 バイトが上限 4082 バイトを超えます)\n"},
      {{"convert", "wide8.dat", "o.ppm"}, 1, "", "o.ppm を作れません (1 行 6000 バイトが上限 4096 バイトを超えます)\n"},
  };
  // The table holds only names, so this file just has to exist before the loop runs.
  put("wide8.dat", make_bmp(wide));
  for (const Case& c : cases) {
    auto r = pictool(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[1];
    EXPECT_EQ(r.out, c.out) << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[1];
  }
  // What info takes, dib gives as kelvane loads it.
  for (const char* name : {"four.bmp", "v5.BMP", "deep.ppm"}) EXPECT_EQ(pictool({"dib", name, "o.bmp"}).code, 0) << name;
  // Only o.ppm can be checked here, since the dib runs above do create o.bmp.
  EXPECT_FALSE(e2e::exists(path("o.ppm")));
}

TEST_F(Pictool, ConvertWritesThroughTheRowInterface) {
  auto bytes = make_bmp(gradient(20, 9));
  put("in.dat", bytes);
  auto r = pictool({"convert", "in.dat", "out.bmp"});
  ASSERT_EQ(r.code, 0) << r.err;
  // A 24-bit source must come back byte for byte, headers and row order included.
  EXPECT_EQ(e2e::read_file(path("out.bmp")), std::string(bytes.begin(), bytes.end()));

  // Option 1 selects 8-bit output, which the info run below confirms by the depth it prints.
  r = pictool({"convert", "in.dat", "out8.BMP", "--option", "1"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = pictool({"info", "out8.BMP"});
  EXPECT_EQ(r.out, "out8.BMP: 形式 BMP、20 x 9、8 ビット\n");
  EXPECT_EQ(files(), (std::set<std::string>{"in.dat", "out.bmp", "out8.BMP"}));
}

TEST_F(Pictool, FailuresLeaveNoOutput) {
  auto cut = gradient(20, 9);
  // Rows are 20 x 3 = 60 bytes and stored bottom first, so losing 100 bytes removes the top row
  // and 40 bytes of the next.
  cut.drop_tail = 100;  // the top rows are missing
  put("cut.bmp", make_bmp(cut));
  put("in.bmp", make_bmp(gradient(4, 4)));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"convert", "cut.bmp", "o.bmp"}, "cut.bmp の 1 行目が読めません\n"},
      {{"convert", "in.bmp", "o.xyz"}, "o.xyz を作れません (書ける形式: PIC, BMP, RGB, PPM)\n"},
      {{"convert", "in.bmp", "o"}, "o を作れません (書ける形式: PIC, BMP, RGB, PPM)\n"},
      {{"convert", "in.bmp", "nodir/o.bmp"}, "nodir/o.bmp を作れません (No such file or directory)\n"},
      {{"dib", "cut.bmp", "o.bmp"}, "cut.bmp を画像として読めません (ファイルが途中で終わっています)\n"},
      {{"dib", "cut.dat", "o.bmp"}, "cut.dat が開けません\n"},
      {{"convert", "in.bmp", "o.bmp", "--option"}, "オプション --option に値がありません\n"},
      {{"convert", "in.bmp", "o.bmp", "--option", "x"}, "オプション --option の値 x が正しくありません\n"},
      {{"convert", "in.bmp", "o.bmp", "-q"}, "不明なオプション -q\n"},
  };
  for (const Case& c : cases) {
    auto r = pictool(c.args);
    // args[2] labels the failure, so every case needs at least three arguments.
    EXPECT_EQ(r.code, 1) << c.args[2];
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(pictool({}).code, 1);
  EXPECT_EQ(pictool({"info"}).code, 1);
  // Checked after all the runs, so an output left by any one of them is caught.
  EXPECT_EQ(files(), (std::set<std::string>{"cut.bmp", "in.bmp"}));
}

TEST_F(Pictool, DibWritesWhatTheLoaderGivesAs24Bits) {
  BmpLayout s;
  s.width = 3;
  s.height = -2;  // top-down, 4 bits
  s.bits = 4;
  s.clr_used = 2;
  s.palette = {0x102030, 0xA0B0C0};
  s.rows = {{0x10, 0x10}, {0x01, 0x00}};
  put("four.BMP", make_bmp(s));
  auto r = pictool({"dib", "four.BMP", "out.bmp"});
  ASSERT_EQ(r.code, 0) << r.err;
  BmpLayout expect;
  expect.width = 3;
  expect.height = 2;
  // Index 1 is 0xA0B0C0, written blue first as C0 B0 A0, so indices 1, 0, 1 give the first row.
  expect.rows = {{0xC0, 0xB0, 0xA0, 0x30, 0x20, 0x10, 0xC0, 0xB0, 0xA0},
                 {0x30, 0x20, 0x10, 0xC0, 0xB0, 0xA0, 0x30, 0x20, 0x10}};
  auto want = make_bmp(expect);
  std::string got = e2e::read_file(path("out.bmp"));
  // Must stop the test on a mismatch: substr() throws when its start lies past the end.
  ASSERT_EQ(got.size(), want.size());
  // Headers agree but for the resolution fields, which keep the input's.
  EXPECT_EQ(got.substr(0, 38), std::string(want.begin(), want.begin() + 38));
  EXPECT_EQ(got.substr(54), std::string(want.begin() + 54, want.end()));

  // Other names go through the handler table into a 24-bit bitmap.
  put("g.img", make_bmp(gradient(5, 3)));
  ASSERT_EQ(pictool({"dib", "g.img", "g.bmp"}).code, 0);
  auto g = make_bmp(gradient(5, 3));
  // Rows of 15 bytes are padded to 16, so the padding is compared as well.
  EXPECT_EQ(e2e::read_file(path("g.bmp")).substr(54), std::string(g.begin() + 54, g.end()));
}

}  // namespace
