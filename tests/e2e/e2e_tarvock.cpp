// End-to-end runs of tarvock on small fixture files and on the bundled examples.
#include <dirent.h>

#include <string>
#include <vector>

#include "e2e_model_inputs.h"
#include "e2e_support.h"
#include "platform/dos/textout.h"

namespace {

// Goes in front of the command as shell text, so other tests can pass env -u or ulimit in the same
// place. With UTF-8 output the Japanese literals below compare byte for byte.
const char* const ENV = "KX3D_CHARSET=utf8";

using e2e::PLATE_SUF;
// The first object is one triangle, the second a quad that converts to 2△, so the triangle count
// shows which of them was converted.
const char* const TWO_OBJECTS_SUF =
    "obj suf first { atr paint prim poly ( 0 0 0 1 0 0 0 1 0 ) }\n"
    "obj suf second { atr paint prim poly ( 0 0 0 2 0 0 0 2 0 2 2 0 ) }\n";
using e2e::COLORS_ATR;
// Places the same plate twice, the second time moved by 100 on the first axis, so a run reports 3△
// + 3△ = 6△.
const char* const TWO_PLATES_FRM =
    "fram {\n"
    "  eye deg ( 60 )\n"
    "  obj plate\n"
    "  { mov ( 100 0 0 ) obj plate }\n"
    "}\n";

std::string usage_start() { return "tarvock  KX-3D モデルコンバータ  Ver.2.00\n使用法: tarvock"; }

// Fixture that writes one frame, one attribute and two object files before each test. The tool
// runs in that folder, so bare names in the arguments and path() in the checks mean the same
// files.
class Tarvock : public e2e::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    e2e::write_file(path("plate.suf"), PLATE_SUF);
    e2e::write_file(path("two.suf"), TWO_OBJECTS_SUF);
    e2e::write_file(path("colors.atr"), COLORS_ATR);
    e2e::write_file(path("scene.frm"), TWO_PLATES_FRM);
  }
  e2e::RunResult tarvock(const std::vector<std::string>& args) {
    return e2e::run(dir, "tarvock", args, ENV);
  }
  size_t size_of(const std::string& name) { return e2e::read_file(path(name)).size(); }
  // Names in the scratch folder that start with a dot (temporary output files).
  std::vector<std::string> hidden_files() {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n[0] == '.' && n != "." && n != "..") names.push_back(n);
      }
      ::closedir(d);
    }
    return names;
  }
};

TEST_F(Tarvock, PaletteOnlyRunWritesTheColFile) {
  auto r = tarvock({"-zscale.dat", "colors.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "使用色数: 2 色\n");
  // The scale file is announced before the attribute file is read, so the message appears although
  // no scale file gets written here.
  EXPECT_EQ(r.err,
            "スケール情報を scale.dat に出力します。\n\nReading Attribute File\ncolors.atr\n");
  const std::string col = e2e::read_file(path("colors.COL"));
  // An entry takes two bytes: C 15 of I 0 sits at byte 15 × 2 = 30, and 1024 bytes hold 512
  // entries.
  ASSERT_EQ(col.size(), 1024u);
  EXPECT_EQ(col.substr(0, 2), std::string("\x88\x00", 2));
  EXPECT_EQ(col.substr(30, 2), std::string("\x5F\x4C", 2));  // lamp at (I 0, C 15)
  EXPECT_FALSE(e2e::exists(path("colors.AGC")));
  EXPECT_FALSE(e2e::exists(path("scale.dat")));  // no geometry, no scale line, no file
}

TEST_F(Tarvock, ModelRunWritesGeometryAndAppendsScaleLines) {
  // Two equal runs: the second must add its scale line after the first one's, while the .AGC is
  // written anew and keeps its size.
  for (int i = 0; i < 2; ++i) {
    auto r = tarvock({"-zscale.dat", "plate.suf", "colors.atr"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "使用色数: 2 色\nparts plate :     3△\nobj plate :     3△\n");
    EXPECT_NE(r.err.find("Reading Object File\nplate.suf\n"), std::string::npos);
  }
  // 4 count bytes; a facet packet of 2 triangles (56 bytes); the unshaded shade polygon
  // as a flat packet (28).
  EXPECT_EQ(size_of("plate.AGC"), 4u + 56 + 28);
  EXPECT_FALSE(e2e::exists(path("plate.COL")));
  // 0.0249939 is 819/32768. The last three numbers are 20, 1 and 10 times that, as in 20 ×
  // 0.0249939 = 0.499878.
  EXPECT_EQ(e2e::read_file(path("scale.dat")),
            "plate  0.0249939  0 0 0 0.499878 0.0249939 0.249939\n"
            "plate  0.0249939  0 0 0 0.499878 0.0249939 0.249939\n");
}

TEST_F(Tarvock, FramePlacementsAndOutputNames) {
  auto r = tarvock({"scene.frm", "plate.suf", "colors.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "使用色数: 2 色\nparts plate :     3△\nparts plate :     3△\nobj scene :     6△\n");
  EXPECT_TRUE(e2e::exists(path("scene.AGC")));

  // .FSC reads like .FRM; a second frame file is ignored; the object name of an output
  // name with a folder is its bare file name.
  e2e::write_file(path("scene.fsc"), TWO_PLATES_FRM);
  ::mkdir(path("sub").c_str(), 0777);
  // The test never creates other.frm, and the run still succeeds. The folder sub has to exist
  // beforehand, because the tool does not make output folders, as the out/ run below shows.
  r = tarvock({"-osub/placed", "scene.fsc", "other.frm", "plate.suf", "colors.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("obj placed :     6△\n"), std::string::npos) << r.out;
  EXPECT_TRUE(e2e::exists(path("sub/placed.AGC")));

  // Without a frame file only the object read last is converted.
  r = tarvock({"two.suf", "colors.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("parts second :     2△\n"), std::string::npos);
  EXPECT_EQ(r.out.find("first"), std::string::npos);

  // -o replaces the extension; -agd names the files .AGD and .ACD.
  r = tarvock({"-oout/model.xyz", "-agd", "plate.suf", "colors.atr"});
  EXPECT_EQ(r.code, 1);  // the folder out does not exist
  EXPECT_NE(r.out.find("out/model.AGD がオープンできませんでした。\n"), std::string::npos);
  r = tarvock({"-omodel.xyz", "-agd", "-zscale.dat", "plate.suf", "colors.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(e2e::exists(path("model.AGD")));
  EXPECT_FALSE(e2e::exists(path("scale.dat")));  // the AGD run writes no scale line
  r = tarvock({"-agd", "colors.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(size_of("colors.ACD"), 1128u);
  EXPECT_FALSE(e2e::exists(path("colors.AGD")));
}

// A run of word characters is one token: a number with many digits is one number, and
// a name longer than 31 characters gets the reader's own message.
TEST_F(Tarvock, LongWordsAreOneToken) {
  const std::string root_half = "0.70710678118654752440084436210485";
  e2e::write_file(path("tri.suf"), "obj suf tri { atr paint prim poly ( 0 0 0  1 0 0  " + root_half + " " +
                                       root_half + " " + root_half + " ) }\n");
  auto r = tarvock({"-zscale.dat", "tri.suf", "colors.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("obj tri :     1△\n"), std::string::npos) << r.out;
  EXPECT_EQ(e2e::read_file(path("scale.dat")), "tri  0.5  0 0 0 0.353553 0.353553 0.5\n");

  const std::string name32 = "a_name_of_thirty_two_characters_";
  e2e::write_file(path("long.suf"), "obj suf " + name32 + " { atr paint prim poly ( 0 0 0 1 0 0 0 1 0 ) }\n");
  r = tarvock({"long.suf", "colors.atr"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "long.suf         1 : 名前（" + name32 + "）が長すぎます。（３１文字まで)\n");
  EXPECT_FALSE(e2e::exists(path("long.AGC")));
}

// A scale file whose last line lacks its line feed gets one before the new line.
TEST_F(Tarvock, ScaleLineStartsOnANewLine) {
  e2e::write_file(path("scale.dat"), "cube  0.5  -0.5 -0.5 -0.5 0.5 0.5 0.5");
  auto r = tarvock({"-zscale.dat", "plate.suf", "colors.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(e2e::read_file(path("scale.dat")),
            "cube  0.5  -0.5 -0.5 -0.5 0.5 0.5 0.5\n"
            "plate  0.0249939  0 0 0 0.499878 0.0249939 0.249939\n");
}

TEST_F(Tarvock, WildcardsAndResponseFiles) {
  e2e::write_file(path("old.agc"), "x");
  e2e::write_file(path("old.col"), "x");
  e2e::write_file(path("args.txt"), "-zscale.dat\nplate.suf colors.atr\n");
  // Among the files written here p*.* matches just plate.suf and c* just colors.atr, so the pair
  // amounts to a plain model run.
  auto r = tarvock({"p*.*", "c*"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(e2e::exists(path("plate.AGC")));
  r = tarvock({"@args.txt"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // One scale line for the plate is 52 bytes long, newline included. The response file run wrote
  // it once; the wildcard run had no -z and added nothing.
  EXPECT_EQ(size_of("scale.dat"), 52u);
}

TEST_F(Tarvock, CommandLineErrors) {
  const std::string option_error = "コマンドラインエラー：オプション指定の誤り\nエラーが発生しました。\n\n";
  const std::string unknown_option = "コマンドラインエラー：オプションの指定の誤り\nエラーが発生しました。\n\n";
  struct Case {
    std::vector<std::string> args;
    std::string out_start;
    std::string err_end;
  } cases[] = {
      {{}, usage_start(), ""},
      {{"-?"}, usage_start(), ""},
      {{"plate", "colors.atr"}, "illegal ext(plate)\n" + usage_start(), ""},
      {{"plate.suf"}, "", "\nコマンドラインエラー：アトリビュートファイルがありません。\nエラーが発生しました。\n\n"},
      {{"-icm=7", "colors.atr"}, "", option_error},
      {{"-icm=0", "-imax=1", "colors.atr"}, "", option_error},
      {{"-s=100", "colors.atr"}, "", option_error},
      {{"/agd", "colors.atr"}, "", unknown_option},
      // -o must name a file, not only an extension or a folder.
      {{"-o", "plate.suf", "colors.atr"}, "", unknown_option},
      {{"-o.agc", "plate.suf", "colors.atr"}, "", unknown_option},
      {{"-osub/", "plate.suf", "colors.atr"}, "", unknown_option},
      {{"-odir", "plate.suf", "colors.atr"}, "", unknown_option},  // an existing folder
      {{"-o..", "plate.suf", "colors.atr"}, "", unknown_option},
      {{"-odir/..", "colors.atr"}, "", unknown_option},
      // A lower bound above its upper bound.
      {{"-cmin=9", "-cmax=8", "colors.atr"}, "", option_error},
      {{"-imin=20", "-imax=10", "colors.atr"}, "", option_error},
  };
  ::mkdir(path("dir").c_str(), 0777);
  for (const Case& c : cases) {
    auto r = tarvock(c.args);
    EXPECT_EQ(r.code, 1) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(r.out.rfind(c.out_start, 0), 0u) << r.out;
    ASSERT_GE(r.err.size(), c.err_end.size());
    EXPECT_EQ(r.err.substr(r.err.size() - c.err_end.size()), c.err_end) << r.err;
  }
  EXPECT_FALSE(e2e::exists(path("dir.AGC")));
  EXPECT_FALSE(e2e::exists(path("..AGC")));
  EXPECT_FALSE(e2e::exists(path("colors.COL")));
}

TEST_F(Tarvock, RunFailuresLeaveNoOutput) {
  e2e::write_file(path("noeye.frm"), "fram { obj plate }\n");
  e2e::write_file(path("empty.frm"), "fram { eye deg ( 60 ) }\n");
  e2e::write_file(path("unknown.suf"), "obj suf odd { atr nope prim poly ( 0 0 0 1 0 0 0 1 0 ) }\n");
  e2e::write_file(path("scale.dat"), "earlier  1  0 0 0 0 0 0\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
    std::string absent;
  } cases[] = {
      {{"-zscale.dat", "-s820", "plate.suf", "colors.atr"}, 1, "スケールの値が大きすぎます\n", "plate.AGC"},
      {{"-agd", "-s820", "plate.suf", "colors.atr"}, 1, "スケールの値が大きすぎます\n", "plate.AGD"},
      {{"-zscale.dat", "noeye.frm", "plate.suf", "colors.atr"}, 1, "フレームファイルが異常です\n", "noeye.AGC"},
      {{"-zscale.dat", "empty.frm", "plate.suf", "colors.atr"}, 1, "変換するオブジェクトがありません。\n",
       "empty.AGC"},
      {{"unknown.suf", "colors.atr"}, 1, "アトリビュート nope が登録されていません。", "unknown.AGC"},
      {{"-icm=6", "-cmax=1", "colors.atr"}, 1,
       "使用色数が最大登録可能色数 64 を越えました。\n(陰影付きの色は 1 色で 64 色分を使い、1 色までです)\n",
       "colors.COL"},
      {{"-kx3d", "plate.suf", "colors.atr"}, 1, "", "plate.AGC"},
      {{"missing.atr"}, 20, "ファイル missing.atr がオープンできません。", "missing.COL"},
  };
  for (const Case& c : cases) {
    auto r = tarvock(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.back();
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_FALSE(e2e::exists(path(c.absent))) << c.absent;
  }
  EXPECT_EQ(e2e::read_file(path("scale.dat")), "earlier  1  0 0 0 0 0 0\n");
  EXPECT_TRUE(hidden_files().empty());
  // A failed run does not create the scale file it names.
  auto r = tarvock({"-znew.dat", "-s820", "plate.suf", "colors.atr"});
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(e2e::exists(path("new.dat")));
  // A preview without a board folder: the driver is missing.
  r = e2e::run(dir, "tarvock", {"-kx3d-pa", "plate.suf", "colors.atr"},
               "env -u KX3D_BOARD " + std::string(ENV));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("KXPIO.SYSが組み込まれていません\n"), std::string::npos) << r.out;
  // The given scale at its limit passes.
  r = tarvock({"-s819", "plate.suf", "colors.atr"});
  EXPECT_EQ(r.code, 0) << r.out;
}

TEST_F(Tarvock, MessagesInShiftJisAndDebugTrace) {
  auto r = e2e::run(dir, "tarvock", {"-zscale.dat", "plate.suf", "colors.atr"}, "KX3D_CHARSET=cp932");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // encode_text follows the charset set here for the test process, which is separate from the one
  // the tool got through KX3D_CHARSET. Keep ASSERT checks out of the lines up to the reset, or a
  // failure would leave later tests in CP932.
  dos::set_output_charset(dos::Charset::Cp932);
  EXPECT_EQ(r.out, dos::encode_text("使用色数: 2 色\nparts plate :     3△\nobj plate :     3△\n"));
  // Takes the first line with its newline. If there is no newline, npos + 1 becomes 0, the result
  // is empty and the check fails.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
            dos::encode_text("スケール情報を scale.dat に出力します。\n"));
  dos::reset_output_charset();

  r = tarvock({"--debug", "plate.suf", "colors.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.err.rfind("デバッグモードにします。\n", 0), 0u);
  EXPECT_NE(r.out.find("world:\n"), std::string::npos);
  EXPECT_NE(r.out.find("poly->pointnum(m):4\n"), std::string::npos);
  EXPECT_NE(r.out.find("convbuf:\n"), std::string::npos);
  // The second vertex (10, 0, 0) of the quad at the scale 819/32768: words y, z, x.
  EXPECT_NE(r.err.find("Vector : 0 0 8190\n(long) : 0 0 8190\n(short): 0 0 8190\n"
                       "(short): 0000 0000 1ffe\n"),
            std::string::npos)
      << r.err;
}

// A file-size limit makes the writes fail part-way: the run reports it, leaves no file
// and appends no scale line.
// Shift-JIS file names whose second byte is 0x5C (表 95 5C, ソ 83 5C) are read and
// written under their own names in CP932 mode, in a folder of such a name too.
TEST_F(Tarvock, ShiftJisFileNames) {
  // 0x5C is also the ASCII backslash, so code that looks for separators byte by byte would cut
  // these names in half.
  const std::string hyo = "\x95\x5C", so = "\x83\x5C";
  ::mkdir(path(hyo).c_str(), 0777);
  e2e::write_file(path(hyo + "/" + so + ".suf"), PLATE_SUF);
  e2e::write_file(path(so + ".atr"), COLORS_ATR);
  // The object path holds the byte in both meanings: in 95 5C 5C 83 5C only the third byte is a
  // separator. The output is then looked up under the slash form of the same path.
  auto r = e2e::run(dir, "tarvock", {"-z" + hyo + ".dat", hyo + "\\" + so + ".suf", so + ".atr"},
                    "KX3D_CHARSET=cp932");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(e2e::exists(path(hyo + "/" + so + ".AGC")));
  EXPECT_EQ(e2e::read_file(path(hyo + ".dat")).rfind(so + "  ", 0), 0u);  // the object name
  // A palette-only run whose -o folder and name both end in 5C; the name has no extension, and
  // .COL is added.
  r = e2e::run(dir, "tarvock", {"-o" + hyo + "\\" + hyo, so + ".atr"}, "KX3D_CHARSET=cp932");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(size_of(hyo + "/" + hyo + ".COL"), 1024u);
}

TEST_F(Tarvock, WriteErrorsAreReported) {
  for (const char* f : {"car.atr", "car.frm", "body.suf", "wheel.suf", "lamp.suf"})
    e2e::write_file(path(f), e2e::read_file(std::string(KX_SOURCE_DIR "/examples/") + f));
  // The shell ignores XFSZ and the tool inherits that, so a write past the limit returns an error
  // the tool can report. The signal's default action would kill it before any message.
  const std::string limit = "ulimit -f 2; trap '' XFSZ; KX3D_CHARSET=utf8";  // 2048 bytes
  auto r = e2e::run(dir, "tarvock", {"-ocar", "-zscale.dat", "car.frm", "body.suf", "wheel.suf",
                                     "lamp.suf", "car.atr"}, limit);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("car.AGC の書き込みに失敗しました。\n"), std::string::npos) << r.out;
  EXPECT_FALSE(e2e::exists(path("car.AGC")));
  // A scale line here would describe geometry that was never saved, so it has to wait until the
  // .AGC is complete.
  EXPECT_FALSE(e2e::exists(path("scale.dat")));

  r = e2e::run(dir, "tarvock", {"-agd", "car.frm", "body.suf", "wheel.suf", "lamp.suf", "car.atr"},
               limit);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("car.AGD の書き込みに失敗しました。\n"), std::string::npos) << r.out;
  EXPECT_FALSE(e2e::exists(path("car.AGD")));

  // An .ACD of 1128 bytes, the size seen in the colors.atr run, fits into 2048, so this run needs
  // the limit of 1024 to fail.
  r = e2e::run(dir, "tarvock", {"-agd", "car.atr"}, "ulimit -f 1; trap '' XFSZ; KX3D_CHARSET=utf8");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("car.ACD の書き込みに失敗しました。\n"), std::string::npos) << r.out;
  EXPECT_FALSE(e2e::exists(path("car.ACD")));
  EXPECT_TRUE(hidden_files().empty());
}

TEST_F(Tarvock, ConvertsTheBundledExamples) {
  for (const char* f : {"car.atr", "car.frm", "body.suf", "wheel.suf", "lamp.suf", "ground.suf"})
    e2e::write_file(path(f), e2e::read_file(std::string(KX_SOURCE_DIR "/examples/") + f));
  auto r = tarvock({"-ocar", "-zscale.dat", "car.frm", "body.suf", "wheel.suf", "lamp.suf", "car.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("obj car :   140△\n"), std::string::npos) << r.out;
  r = tarvock({"-zscale.dat", "ground.suf", "car.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // The model runs leave no .COL, so the palette takes a run of its own.
  r = tarvock({"car.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "使用色数: 7 色\n");
  const std::string scale = e2e::read_file(path("scale.dat"));
  // 163/32768 = 0.00497437, and the ground's 0.0012207 is 40/32768. The newline in the search for
  // the ground shows that its line was appended after the car's.
  EXPECT_EQ(scale.rfind("car  0.00497437  ", 0), 0u) << scale;
  EXPECT_NE(scale.find("\nground  0.0012207  "), std::string::npos) << scale;
  EXPECT_EQ(size_of("car.COL"), 1024u);
  EXPECT_GT(size_of("car.AGC"), 4u);
  EXPECT_GT(size_of("ground.AGC"), 4u);
}

}  // namespace
