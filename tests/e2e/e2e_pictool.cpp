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

// Tests lay their inputs in the scratch folder with put(), run the tool there, and compare files()
// with the exact set of names expected, so a stray output shows up whatever it is called.
class Pictool : public e2e::Scratch {
 protected:
  void put(const std::string& name, const std::vector<uint8_t>& bytes) {
    e2e::write_file(path(name), std::string(bytes.begin(), bytes.end()));
  }
  // Folders and hidden files count too; the set makes the result independent of the order in which
  // readdir returns names.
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

// Neighbouring pixels differ along both axes, so shifted or swapped rows and columns show up.
// Values wrap at 256: x 255 and y 239 add up to 494, stored as 238.
BmpLayout gradient(int width, int height) {
  return bmp_test::bgr_layout(width, height, [](int x, int y) {
    return std::array<uint8_t, 3>{uint8_t(x), uint8_t(y), uint8_t(x + y)};
  });
}

TEST_F(Pictool, InfoNamesHandlerSizeAndSubkind) {
  put("in.bmp", make_bmp(gradient(256, 240)));
  auto r = pictool({"info", "in.bmp"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "in.bmp: 形式 BMP、256 x 240、種別 0\n");

  r = pictool({"info", "missing.pic"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "missing.pic を画像として読めません\n");
}

TEST_F(Pictool, ConvertWritesThroughTheRowInterface) {
  auto bytes = make_bmp(gradient(20, 9));
  // The name does not give the format away, so the input has to be recognised by its contents.
  put("in.dat", bytes);
  auto r = pictool({"convert", "in.dat", "out.bmp"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Headers and pixels must both survive: the output equals the input byte for byte.
  EXPECT_EQ(e2e::read_file(path("out.bmp")), std::string(bytes.begin(), bytes.end()));

  // The option's value comes back as the subkind that info prints, and the upper-case extension is
  // accepted for writing.
  r = pictool({"convert", "in.dat", "out8.BMP", "--option", "1"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = pictool({"info", "out8.BMP"});
  EXPECT_EQ(r.out, "out8.BMP: 形式 BMP、20 x 9、種別 1\n");
  EXPECT_EQ(files(), (std::set<std::string>{"in.dat", "out.bmp", "out8.BMP"}));
}

TEST_F(Pictool, FailuresLeaveNoOutput) {
  auto cut = gradient(20, 9);
  // A row takes 60 bytes and the file ends with the top one, so 100 bytes cost all of row 1 and
  // part of row 2. That is why convert reports row 1.
  cut.drop_tail = 100;  // the top rows are missing
  put("cut.bmp", make_bmp(cut));
  put("in.bmp", make_bmp(gradient(4, 4)));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The same cut file fails differently: convert stops at a row, dib rejects the whole picture.
  // cut.dat is never created and gets the message of an unreadable picture.
  const Case cases[] = {
      {{"convert", "cut.bmp", "o.bmp"}, "cut.bmp の 1 行目が読めません\n"},
      {{"convert", "in.bmp", "o.xyz"}, "o.xyz を作れません (書ける形式: PIC, BMP, RGB, PPM)\n"},
      {{"convert", "in.bmp", "o"}, "o を作れません (書ける形式: PIC, BMP, RGB, PPM)\n"},
      {{"convert", "in.bmp", "nodir/o.bmp"}, "nodir/o.bmp を作れません (書ける形式: PIC, BMP, RGB, PPM)\n"},
      {{"dib", "cut.bmp", "o.bmp"}, "cut.bmp を画像として読めません\n"},
      {{"dib", "cut.dat", "o.bmp"}, "cut.dat を画像として読めません\n"},
      {{"convert", "in.bmp", "o.bmp", "--option"}, "オプション --option に値がありません\n"},
      {{"convert", "in.bmp", "o.bmp", "--option", "x"}, "オプション --option の値 x が正しくありません\n"},
      {{"convert", "in.bmp", "o.bmp", "-q"}, "不明なオプション -q\n"},
  };
  for (const Case& c : cases) {
    auto r = pictool(c.args);
    // args[2] exists in every case, since the shortest has three arguments.
    EXPECT_EQ(r.code, 1) << c.args[2];
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(pictool({}).code, 1);
  EXPECT_EQ(pictool({"info"}).code, 1);
  // Checked once after all the runs, so an o.bmp left by any of them fails here.
  EXPECT_EQ(files(), (std::set<std::string>{"cut.bmp", "in.bmp"}));
}

TEST_F(Pictool, DibWritesWhatTheLoaderGivesAs24Bits) {
  BmpLayout s;
  s.width = 3;
  s.height = -2;  // top-down, 4 bits
  s.bits = 4;
  s.clr_used = 2;
  s.palette = {0x102030, 0xA0B0C0};
  // Each half byte is a palette index, high half first: 0x10 0x10 gives 1, 0, 1 and a fourth,
  // unused half; 0x01 0x00 gives 0, 1, 0.
  s.rows = {{0x10, 0x10}, {0x01, 0x00}};
  put("four.BMP", make_bmp(s));
  auto r = pictool({"dib", "four.BMP", "out.bmp"});
  ASSERT_EQ(r.code, 0) << r.err;
  BmpLayout expect;
  expect.width = 3;
  expect.height = 2;
  // Index 1 is 0xA0B0C0, written blue first as C0 B0 A0; index 0 becomes 30 20 10.
  expect.rows = {{0xC0, 0xB0, 0xA0, 0x30, 0x20, 0x10, 0xC0, 0xB0, 0xA0},
                 {0x30, 0x20, 0x10, 0xC0, 0xB0, 0xA0, 0x30, 0x20, 0x10}};
  auto want = make_bmp(expect);
  std::string got = e2e::read_file(path("out.bmp"));
  // Must hold before the substr calls, which throw if the output is shorter than the offset.
  ASSERT_EQ(got.size(), want.size());
  // Headers agree but for the resolution fields, which keep the input's.
  EXPECT_EQ(got.substr(0, 38), std::string(want.begin(), want.begin() + 38));
  // Without a palette the pixels begin at byte 54. Bytes 38 to 53, skipped here, also hold the two
  // colour counts.
  EXPECT_EQ(got.substr(54), std::string(want.begin() + 54, want.end()));

  // Other names go through the handler table into a 24-bit bitmap.
  put("g.img", make_bmp(gradient(5, 3)));
  ASSERT_EQ(pictool({"dib", "g.img", "g.bmp"}).code, 0);
  auto g = make_bmp(gradient(5, 3));
  EXPECT_EQ(e2e::read_file(path("g.bmp")).substr(54), std::string(g.begin() + 54, g.end()));
}

}  // namespace
