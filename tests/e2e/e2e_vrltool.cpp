/*
 * Runs vrltool as a separate process to check its conversions between 24-bit bitmaps, raw YYUV
 * pictures and compressed code, along with its refusals. The fixture builds inputs in memory and
 * writes them to the scratch folder; a test then passes file names to the tool and reads back the
 * exit code, the error text and the result file. Steps in a test depend on order, because one
 * run's output file is the next run's input. Pictures are 256 pixels wide and take 6144 bytes per
 * 16 rows, so the full 240 rows make 92160 bytes.
 */
#include <dirent.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace {

using e2e::read_file;
using e2e::write_file;

// The builders are static and return bytes, so a test can patch a header before writing the file.
class VrlTool : public e2e::Scratch {
 protected:
  // No character set is passed here, so the exact message comparisons depend on the environment
  // inherited by the child process.
  e2e::RunResult vrltool(const std::vector<std::string>& args) { return e2e::run(dir, "vrltool", args); }
  // Stores v with its low byte first, the order bitmap headers use. The four bytes must already
  // exist in b, since nothing here extends the string.
  static void put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
  }
  // A 24-bit 256 x `rows` bitmap with a smooth colour pattern.
  void write_bmp(const std::string& name, int rows, int bits = 24) { write_file(path(name), bmp_bytes(rows, bits)); }
  // Passing another value for bits changes only the header field; the pixels remain three bytes
  // each. That is enough for a file that must be refused for its depth.
  static std::string bmp_bytes(int rows, int bits = 24) {
    // A row is 256 * 3 = 768 bytes, already a multiple of 4, so bitmap rows need no padding.
    std::string b(54 + 768 * size_t(rows), '\0');
    auto put32 = [&](size_t at, uint32_t v) { VrlTool::put32(b, at, v); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 256);
    // A positive height means the rows are stored bottom-up, so y = 0 below is the bottom row of
    // the picture.
    put32(22, uint32_t(rows));
    b[26] = 1;
    b[28] = char(bits);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < 256; ++x) {
        size_t p = 54 + 768 * size_t(y) + 3 * size_t(x);
        // The sums stay within a byte for the heights used: at x = 255, y = 249 the three values
        // are 167, 198 and 184, so the pattern has no wraparound jumps.
        b[p] = char(x / 2 + 40);
        b[p + 1] = char((x + y) / 3 + 30);
        b[p + 2] = char(y / 2 + 60);
      }
    return b;
  }
  // A 256 x 240 YYUV picture of noise, whose code at level 0 passes the size limit.
  static std::string noise_picture() {
    std::string noise(92160, '\0');
    // The fixed seed and the wrapping unsigned arithmetic give the same noise on every run, so the
    // size-limit failure is repeatable.
    uint32_t s = 7;
    for (auto& c : noise) {
      s = s * 1103515245u + 12345u;
      c = char(s >> 16);
    }
    return noise;
  }
  // The same bitmap with a larger info header and `gap` more bytes before the pixels.
  static std::string bmp_with_headers(int rows, uint32_t info_size, size_t gap) {
    std::string b = bmp_bytes(rows);
    // The pixels are saved before the resize, which cuts the string back to the header area for
    // the sizes used here.
    std::string pixels = b.substr(54);
    b.resize(14 + info_size + gap, '\x5A');
    put32(b, 14, info_size);
    // The offset must be taken after the resize and before the pixels are appended: 14 + 124 + 0 =
    // 138 for the larger header, 14 + 40 + 1000 = 1054 for the gap.
    put32(b, 10, uint32_t(b.size()));
    put32(b, 2, uint32_t(b.size() + pixels.size()));
    return b + pixels;
  }
};

TEST_F(VrlTool, BitmapToCodeAndBack) {
  write_bmp("in.bmp", 240);
  auto r = vrltool({"bmp2yyuv", "in.bmp", "pic.yyuv"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_file(path("pic.yyuv")).size(), 92160u);
  r = vrltool({"compress", "--level", "2", "pic.yyuv", "pic.vrl"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string code = read_file(path("pic.vrl"));
  ASSERT_GT(code.size(), 1000u);
  EXPECT_EQ(code.substr(0, 2), "\xFF\xFF");
  r = vrltool({"uncompress", "pic.vrl", "back.yyuv"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string a = read_file(path("pic.yyuv")), b = read_file(path("back.yyuv"));
  ASSERT_EQ(a.size(), b.size());
  double err = 0;
  // The bytes go through uint8_t because char may be signed; 127 against 128 would otherwise count
  // as a difference of 255 instead of 1.
  for (size_t i = 0; i < a.size(); ++i) err += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
  // Compression is lossy, so the test bounds the mean difference per byte rather than asking for
  // equal files.
  EXPECT_LT(err / double(a.size()), 3.0);
  r = vrltool({"yyuv2bmp", "back.yyuv", "out.bmp"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string bmp = read_file(path("out.bmp"));
  // 54 header bytes plus 240 rows of 768.
  EXPECT_EQ(bmp.size(), 184374u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
}

TEST_F(VrlTool, OptionsShapeTheCode) {
  write_file(path("grey.yyuv"), std::string(92160, '\x80'));
  ASSERT_EQ(vrltool({"compress", "grey.yyuv", "default.vrl"}).code, 0);
  EXPECT_EQ(read_file(path("default.vrl")).size(), 1660u);
  // 240 bytes match the 16 by 15 macroblocks of a full picture. Setting the first three shortens
  // the code by 16 bytes, from 1660 to 1644.
  std::string attr(240, '\0');
  attr[0] = attr[1] = attr[2] = '\x80';
  write_file(path("null.atr"), attr);
  ASSERT_EQ(vrltool({"compress", "--attr", "null.atr", "grey.yyuv", "null.vrl"}).code, 0);
  EXPECT_EQ(read_file(path("null.vrl")).size(), 1644u);
  std::string table(128, '\x10');
  write_file(path("q.tbl"), table);
  ASSERT_EQ(vrltool({"compress", "--qtable", "q.tbl", "--level", "15", "grey.yyuv", "q.vrl"}).code, 0);
  // The table must appear byte for byte after the first four bytes of the code, even with the
  // coarsest level given beside it.
  EXPECT_EQ(read_file(path("q.vrl")).substr(4, 128), table);
  // One macroblock row.
  write_file(path("row.yyuv"), std::string(6144, '\x80'));
  ASSERT_EQ(vrltool({"compress", "--height", "16", "row.yyuv", "row.vrl"}).code, 0);
  EXPECT_EQ(read_file(path("row.vrl")).size(), 232u);
  ASSERT_EQ(vrltool({"uncompress", "--height", "16", "row.vrl", "row2.yyuv"}).code, 0);
  // A uniform picture survives the round trip exactly, so equality can be required here.
  EXPECT_EQ(read_file(path("row2.yyuv")), std::string(6144, '\x80'));
}

// The pixels start where bfOffBits says: a BITMAPV5 file (pixels at byte 138) and one
// with bytes between its headers and its pixels convert as the plain 54-byte bitmap does.
TEST_F(VrlTool, BitmapPixelsStartWhereTheHeaderSays) {
  // The 250 rows exceed the 240 a picture can hold; the output is still 92160 bytes.
  write_bmp("plain.bmp", 250);
  ASSERT_EQ(vrltool({"bmp2yyuv", "plain.bmp", "plain.yyuv"}).code, 0);
  const std::string expected = read_file(path("plain.yyuv"));
  ASSERT_EQ(expected.size(), 92160u);
  write_file(path("v5.bmp"), bmp_with_headers(250, 124, 0));
  // The explicit length keeps the zero bytes, which would otherwise end the literal. 0x8A is 138.
  ASSERT_EQ(read_file(path("v5.bmp")).substr(10, 4), std::string("\x8A\0\0\0", 4));
  write_file(path("gap.bmp"), bmp_with_headers(250, 40, 1000));
  for (const char* name : {"v5.bmp", "gap.bmp"}) {
    auto r = vrltool({"bmp2yyuv", name, "out.yyuv"});
    ASSERT_EQ(r.code, 0) << name << r.err;
    EXPECT_EQ(read_file(path("out.yyuv")), expected) << name;
  }
}

// A code cut short is refused wherever the cut falls, also right after the last line
// segment's head, where the rest of the picture would pass for null macroblocks; only
// the six zero bytes after the last segment may be missing.
TEST_F(VrlTool, CodeCutShortIsRefused) {
  write_bmp("in.bmp", 32);
  ASSERT_EQ(vrltool({"bmp2yyuv", "in.bmp", "pic.yyuv"}).code, 0);
  ASSERT_EQ(vrltool({"compress", "--height", "32", "--level", "4", "pic.yyuv", "pic.vrl"}).code, 0);
  const std::string code = read_file(path("pic.vrl"));
  const size_t last_head = code.rfind("\xFF\xF8");
  ASSERT_NE(last_head, std::string::npos);
  // The last cut removes seven bytes, one more than may be missing, and so pins the exact boundary
  // with the accepted cut below.
  for (size_t cut : {last_head + 4, last_head + 20, code.size() / 2, code.size() - 7}) {
    write_file(path("cut.vrl"), code.substr(0, cut));
    auto r = vrltool({"uncompress", "--height", "32", "cut.vrl", "out"});
    EXPECT_EQ(r.code, 1) << cut << " of " << code.size();
    EXPECT_EQ(r.err, "cut.vrl を伸張できません (符号が壊れているか短すぎます)\n") << cut;
    EXPECT_FALSE(e2e::exists(path("out"))) << cut;
  }
  // This accepted cut comes last because it creates the output file whose absence the loop checks.
  write_file(path("cut.vrl"), code.substr(0, code.size() - 6));
  EXPECT_EQ(vrltool({"uncompress", "--height", "32", "cut.vrl", "out"}).code, 0);
  EXPECT_EQ(read_file(path("out")).size(), 2 * 6144u);
}

TEST_F(VrlTool, MessagesNameTheRanges) {
  auto r = vrltool({});
  EXPECT_NE(r.err.find("--level N: 0..15、0 が最も細かく 15 が最も粗い"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--height N: 16 の倍数で 16..240"), std::string::npos) << r.err;
  write_file(path("noise.yyuv"), noise_picture());
  r = vrltool({"compress", "noise.yyuv", "out"});
  EXPECT_EQ(r.code, 1);
  // The default height fits the file's 92160 bytes, so it is the code size that triggers this
  // message.
  EXPECT_EQ(r.err, "noise.yyuv を圧縮できません (高さ 16..240、符号 65,500 バイトまで)\n");
}

TEST_F(VrlTool, FailuresExitOneWithAMessageAndLeaveNoOutput) {
  write_file(path("grey.yyuv"), std::string(92160, '\x80'));
  // A valid picture of 16 rows, refused below because no --height is given with it.
  write_file(path("short.yyuv"), std::string(6144, '\x80'));
  write_file(path("odd.yyuv"), std::string(6000, '\x80'));
  // One byte short of the 240 an attribute file needs; the table on the next line is one byte over
  // its 128.
  write_file(path("bad.atr"), std::string(239, '\0'));
  write_file(path("bad.tbl"), std::string(129, '\0'));
  write_file(path("bad.vrl"), std::string(500, '\0'));
  write_file(path("noise.yyuv"), noise_picture());
  write_bmp("eight.bmp", 240, 8);
  write_bmp("tiny.bmp", 8);
  write_bmp("claims.bmp", 16);
  // Bitmaps whose headers BMP2YYUV would not check: another magic, compression, a
  // top-down row order, no planes, pixels said to start inside the headers or so late
  // that the file does not hold the rows.
  struct Patch {
    const char* name;
    size_t at;
    uint32_t value;
    // Two-byte fields must be patched with two bytes: four at offset 26 would also overwrite the
    // bit depth at 28.
    int width;  // bytes written
  } patches[] = {
      {"magic.bmp", 0, 0x4142, 2},          {"rle.bmp", 30, 1, 4},
      {"topdown.bmp", 22, uint32_t(-32), 4}, {"planes.bmp", 26, 0, 2},
      {"inside.bmp", 10, 40, 4},            {"late.bmp", 10, 54 + 768, 4},
  };
  for (const Patch& p : patches) {
    std::string b = bmp_bytes(32);
    for (int i = 0; i < p.width; ++i) b[p.at + size_t(i)] = char(p.value >> (8 * i));
    write_file(path(p.name), b);
  }
  {
    // A header claiming far more rows than the file holds.
    std::string b = e2e::read_file(path("claims.bmp"));
    // The height becomes 0x7FFFFFF0, positive and a multiple of 16, yet its rows would need far
    // more bytes than 32 bits can count.
    b[22] = '\xF0';
    b[23] = b[24] = '\xFF';
    b[25] = '\x7F';
    write_file(path("claims.bmp"), b);
  }
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"explode", "a", "out"},
      {"compress", "grey.yyuv"},
      {"compress", "--bogus", "grey.yyuv", "out"},
      {"compress", "--level", "16", "grey.yyuv", "out"},
      {"compress", "--level", "x", "grey.yyuv", "out"},
      {"compress", "--level"},
      {"compress", "--level", "1", "--attr", "bad.atr", "grey.yyuv", "out"},
      {"compress", "--attr", "bad.atr", "grey.yyuv", "out"},
      {"compress", "--qtable", "bad.tbl", "grey.yyuv", "out"},
      {"compress", "--qtable", "missing.tbl", "grey.yyuv", "out"},
      {"compress", "missing.yyuv", "out"},
      {"compress", "short.yyuv", "out"},
      {"compress", "--height", "256", "grey.yyuv", "out"},
      {"compress", "--height", "8", "grey.yyuv", "out"},
      {"compress", "--height", "250", "grey.yyuv", "out"},  // heights: 16, 32, ... 240
      {"compress", "--height", "24", "grey.yyuv", "out"},
      {"compress", "--height", "0", "grey.yyuv", "out"},
      {"uncompress", "--height", "256", "bad.vrl", "out"},
      {"uncompress", "--height", "-16", "bad.vrl", "out"},
      {"compress", "noise.yyuv", "out"},  // its code passes the size limit
      {"uncompress", "bad.vrl", "out"},
      {"uncompress", "--level", "1", "bad.vrl", "out"},
      {"yyuv2bmp", "odd.yyuv", "out"},
      {"bmp2yyuv", "eight.bmp", "out"},
      {"bmp2yyuv", "tiny.bmp", "out"},
      {"bmp2yyuv", "claims.bmp", "out"},
      {"bmp2yyuv", "grey.yyuv", "out"},
      {"bmp2yyuv", "magic.bmp", "out"},
      {"bmp2yyuv", "rle.bmp", "out"},
      {"bmp2yyuv", "topdown.bmp", "out"},
      {"bmp2yyuv", "planes.bmp", "out"},
      {"bmp2yyuv", "inside.bmp", "out"},
      {"bmp2yyuv", "late.bmp", "out"},
  };
  for (const auto& args : cases) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    auto r = vrltool(args);
    EXPECT_EQ(r.code, 1) << line;
    EXPECT_FALSE(r.err.empty()) << line;
    // The folder is shared by all cases, so an output left by one case would make the later ones
    // fail too; look at the first failure.
    EXPECT_FALSE(e2e::exists(path("out"))) << line;
  }
  // No temporary output is left behind either.
  DIR* d = opendir(dir.c_str());
  // Stops the test before readdir could receive a null pointer.
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) EXPECT_NE(std::string(e->d_name).rfind(".kx3d-out", 0), 0u) << e->d_name;
  closedir(d);
}

}  // namespace
