// End-to-end tests of pindrel: the real program on frame files written into a scratch
// folder, checking exit codes, messages and the AFM bytes it leaves on disk.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

const std::string kClosing = "エラーが発生しました。\n\n";
const std::string kBadOption = "コマンドラインエラー：オプションの指定の誤り\n" + kClosing;

// An AFM file as read back from disk.
struct Afm {
  std::string bytes;
  bool ok() const { return bytes.size() >= 16; }
  uint32_t u32(size_t off) const {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + off;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
  }
  int16_t word(size_t off) const {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + off;
    return static_cast<int16_t>(p[0] | (p[1] << 8));
  }
  uint32_t total() const { return u32(8); }
  uint32_t frames() const { return u32(12); }
  // Offset of frame record n.
  size_t record(int n) const {
    size_t off = 16;
    for (int i = 0; i < n; ++i) off += 16 + u32(off + 8);
    return off;
  }
  uint32_t obj_num(int n) const { return u32(record(n) + 120); }
  // Word w of object entry k of frame n (0 is id, 2 .. 17 objmat187, 18 .. 26 nrmmat1015).
  int16_t obj_word(int n, int k, int w) const { return word(record(n) + 124 + 56 * k + 2 * w); }
  int16_t id(int n, int k) const { return obj_word(n, k, 0); }
  // objmat187 word [i][j].
  int16_t mat187(int n, int k, int i, int j) const { return obj_word(n, k, 2 + 4 * i + j); }
};

class Pindrel : public e2e::Scratch {
 protected:
  e2e::RunResult pindrel(const std::vector<std::string>& args) {
    return e2e::run(dir, "pindrel", args, "KX3D_CHARSET=utf8");
  }
  void write(const std::string& name, const std::string& text) { e2e::write_file(path(name), text); }
  Afm afm(const std::string& name) { return Afm{e2e::read_file(path(name))}; }
};

// A frame of view factor 1 (camera at the origin, looking along +x) placing the named
// objects, each moved along the view.
std::string frame_block(const std::vector<std::string>& objects, const std::string& extra = "") {
  std::string s = "fram {\n  eye scr ( 1 1 )\n" + extra;
  double x = 2000;
  for (const std::string& o : objects) {
    s += "  { mov ( " + std::to_string(static_cast<int>(x)) + " 0 0 ) obj " + o + " }\n";
    x += 100;
  }
  return s + "}\n";
}

TEST_F(Pindrel, WithoutArgumentsPrintsUsage) {
  auto r = pindrel({});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("使用法: pindrel [ -Options ] <.FRM> [<.AGC>]\n"), std::string::npos);
  EXPECT_NE(r.out.find("        -z<name>          : AGCへの変換スケールを <name> から読み込む(デフォルト:SCALE.DAT)\n"),
            std::string::npos);
}

TEST_F(Pindrel, CommandLineErrors) {
  write("a.frm", frame_block({}));
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0777), 0);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out_has, err;  // err: the whole standard error, when not empty
  } cases[] = {
      {{"-x", "a.frm"}, 1, "", kBadOption},
      {{"--scale-frame=0", "a.frm"}, 1, "", kBadOption},
      {{"--scale-frame", "a.frm"}, 1, "", kBadOption},
      {{"--scale-pers=-2", "a.frm"}, 1, "", kBadOption},
      {{"--scale-zoom=abc", "a.frm"}, 1, "", kBadOption},
      {{"--scale-zoom=inf", "a.frm"}, 1, "", kBadOption},
      {{"-o", "a.frm"}, 1, "", kBadOption},  // -o must name a file
      {{"-o.afm", "a.frm"}, 1, "", kBadOption},
      {{"-osub", "a.frm"}, 1, "", kBadOption},  // an existing folder
      {{"-oSUB", "a.frm"}, 1, "", kBadOption},
      {{"-o..", "a.frm"}, 1, "", kBadOption},
      {{"a.frm", "notes.txt"}, 1, "illegal ext(notes.txt)\n", ""},
      {{"a.frm", "README"}, 1, "illegal ext(README)\n", ""},
      {{"-?"}, 1, "/?\n", ""},
      {{"x.agc"}, 1, "", "\nコマンドラインエラー：フレームファイルがありません。\n" + kClosing},
      {{"missing.frm"}, 20, "ファイル missing.frm がオープンできません。", ""},
      {{"@missing.rsp"}, 1, "no arg\npindrel", ""},
  };
  for (const Case& c : cases) {
    auto r = pindrel(c.args);
    std::string what = c.args[0];
    EXPECT_EQ(r.code, c.code) << what;
    if (!c.out_has.empty()) {
      EXPECT_NE(r.out.find(c.out_has), std::string::npos) << what << ": " << r.out;
    }
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err) << what;
    }
  }
  EXPECT_FALSE(e2e::exists(path("a.AFM")));
  EXPECT_FALSE(e2e::exists(path("sub.AFM")));
  EXPECT_FALSE(e2e::exists(path("..AFM")));
  // "illegal ext" and "-?" go on with the usage lines.
  EXPECT_NE(pindrel({"-?"}).out.find("/?\npindrel"), std::string::npos);
}

TEST_F(Pindrel, NotAFrameFile) {
  write("bad.frm", "obj x\n");
  auto r = pindrel({"bad.frm"});
  EXPECT_EQ(r.code, 20);
  EXPECT_NE(r.out.find("フレームファイルではありません。"), std::string::npos);
  EXPECT_FALSE(e2e::exists(path("bad.AFM")));
}

TEST_F(Pindrel, CameraOnlyFrameKnownBytes) {
  // View factor 1, no object, automatic scaling: near -1000, far -15000, h = 2,
  // sf = 1/500, sz = 1.875. Words: bgview[5] = 10 x 2 atan(0.5) in degrees = 531,
  // pers = -0.5 x 128 - 0.5 -> -64, zoom 128 / 1.875 -> 68, offset 1 / -0.5 -> -256.
  write("cam.frm", "fram { eye scr ( 1 1 ) }\n");
  auto r = pindrel({"cam.frm"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "\nReading Frame File\ncam.frm\n");
  std::vector<int> words = {
      0, 0,                          // col
      0, 0, 0, 0, 0, 531,            // bgview
      0, 0, 255, 239,                // wclip
      128, 128, -128, 128,           // wscale
      -64,                           // cam.pers
      128, 128, 68,                  // cam.zoom
      128, 0, 0, 0, 0, 128, 0, 0, 0, 0, 128, 0, 0, 0, 0, 128,  // cam.mat187
      32767, 0, 0, 0, 32767, 0, 0, 0, 32767,                   // cam.mat1015
      -256,                          // cam.offset
      0, 0, 0, 0,                    // lig.vec, lig.str
  };
  std::string expected("AFMS10A\0", 8);
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) expected.push_back(static_cast<char>(v >> (8 * i))); };
  u32(124);  // total
  u32(1);    // frames
  expected += std::string("AFM\0" "10A\0", 8);
  u32(108);  // size
  u32(0);    // offset
  u32(3);    // time
  for (int w : words) {
    expected.push_back(static_cast<char>(w & 0xFF));
    expected.push_back(static_cast<char>((w >> 8) & 0xFF));
  }
  u32(0);  // obj_num
  EXPECT_EQ(afm("cam.AFM").bytes, expected);
}

// Shift-JIS names with a 0x5C second byte (表 95 5C, ソ 83 5C) in CP932 mode: the frame
// file opens, an AGC name in such a folder numbers its object, and the AFM file takes
// the frame's name.
TEST_F(Pindrel, ShiftJisFileNames) {
  const std::string hyo = "\x95\x5C", so = "\x83\x5C";
  ::mkdir(path(hyo).c_str(), 0777);
  write(hyo + "/" + so + ".frm", frame_block({"ball", "box"}));
  auto r = e2e::run(dir, "pindrel", {hyo + "\\" + so + ".frm", "ball.agc", hyo + "\\box.agc"},
                    "KX3D_CHARSET=cp932");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Warning: obj"), std::string::npos) << r.out;
  Afm a = afm(hyo + "/" + so + ".AFM");
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a.obj_num(0), 2u);
  EXPECT_EQ(std::set<int>({a.id(0, 0), a.id(0, 1)}), std::set<int>({0, 1}));  // ball, box
}

TEST_F(Pindrel, PlacedObjectKnownWordsManualAndAutomatic) {
  // ball: scale 1/512, box +-1 (+-512 model units), placed at (2000, 100, -50) in
  // front of the camera.
  write("one.frm", "fram {\n eye scr ( 1 1 )\n mov ( 2000 100 -50 ) obj ball\n}\n");
  write("SCALE.DAT", "ball  0.001953125  -1 -1 -1 1 1 1\n");

  // Manual sf 0.001: diag(-0.512, 0.512, -0.512) x 128, translation (-0.1, -0.05, -2) x 128.
  auto r = pindrel({"--scale-frame=1000", "-omanual", "one.frm"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("scale_frame を 1/1000 にします。\n"), std::string::npos);
  Afm m = afm("manual.AFM");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m.total(), 180u);
  EXPECT_EQ(m.bytes.size(), 16u + 180);
  EXPECT_EQ(m.word(16 + 58), 64);  // zoom 128 / 2
  const int manual_words[16] = {-66, 0, 0, -13, 0, 66, 0, -6, 0, 0, -66, -256, 0, 0, 0, 128};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.obj_word(0, 0, 2 + i), manual_words[i]) << i;
  const int normal_words[9] = {-32767, 0, 0, 0, 32767, 0, 0, 0, -32767};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m.obj_word(0, 0, 18 + i), normal_words[i]) << i;

  // Automatic: the box lies in view between depths -1488 and -2512 (it reaches
  // 612 off the axis at most, inside the half-width 744 at the nearest depth):
  // 1 / sf = 744 -> 700, near -1400, r = 2512 / 1400, sz = 1.2843 -> zoom 99.
  r = pindrel({"-oauto", "one.frm"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  Afm a = afm("auto.AFM");
  EXPECT_EQ(a.word(16 + 58), 99);
  // 512 / 700 x 128 = 93.6 -> 94; translation (2000, 100, -50) / 700 on the board axes.
  const int auto_words[16] = {-94, 0, 0, -18, 0, 94, 0, -9, 0, 0, -94, -366, 0, 0, 0, 128};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.obj_word(0, 0, 2 + i), auto_words[i]) << i;
}

TEST_F(Pindrel, ObjectsNumberedByFirstUseInTheFrameFile) {
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0777), 0);
  write("sub/SCENE.FRM", frame_block({"wheel", "body"}) + frame_block({"lamp", "body", "wheel"}));
  auto r = pindrel({"sub/SCENE.FRM"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "Warning: can't open 'SCALE.DAT'.\n");
  Afm f = afm("sub/SCENE.AFM");
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f.frames(), 2u);
  // wheel 0, body 1, lamp 2; placements are stored last statement first.
  ASSERT_EQ(f.obj_num(0), 2u);
  EXPECT_EQ(f.id(0, 0), 1);
  EXPECT_EQ(f.id(0, 1), 0);
  ASSERT_EQ(f.obj_num(1), 3u);
  EXPECT_EQ(f.id(1, 0), 0);
  EXPECT_EQ(f.id(1, 1), 1);
  EXPECT_EQ(f.id(1, 2), 2);
  EXPECT_EQ(f.bytes.size(), 16 + f.total());
}

TEST_F(Pindrel, ObjectsNumberedByAgcArguments) {
  write("SCENE.FRM", frame_block({"b", "c", "a"}));
  write("OTHER.FRM", "this is not read\n");
  auto r = pindrel({"-oOUT", "X.SUF", "SCENE.FRM", "A.AGC", "OTHER.FRM", "Y.COL", "dir/B.AGC", "Z.AFM",
                    "W.ATR", "V.PIC", "U.FSC"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Warning: obj c はオブジェクトリストに登録されていません。\n"), std::string::npos);
  EXPECT_FALSE(e2e::exists(path("SCENE.AFM")));
  Afm f = afm("OUT.AFM");
  ASSERT_EQ(f.obj_num(0), 3u);
  EXPECT_EQ(f.id(0, 0), 0);  // a
  EXPECT_EQ(f.id(0, 1), 0);  // c, not listed
  EXPECT_EQ(f.id(0, 2), 1);  // b

  // The same arguments from a response file.
  write("args.rsp", "-oRSP SCENE.FRM\nA.AGC dir/B.AGC\n");
  r = pindrel({"@args.rsp"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(afm("RSP.AFM").bytes, f.bytes);
}

TEST_F(Pindrel, MessagesInShiftJisWithNamesUnchanged) {
  write("s.frm", "fram { eye scr ( 1 1 ) obj ball }\n");
  // A scale-file name in Shift-JIS bytes ("\x83\x65" is a katakana) passes through raw.
  const std::string sjis_name = "\x83\x65.DAT";
  auto r = e2e::run(dir, "pindrel", {"-z" + sjis_name, "s.frm", "cube.agc"}, "KX3D_CHARSET=cp932");
  ASSERT_EQ(r.code, 0);
  // "から読み込みます" and "はオブジェクトリスト" in CP932.
  EXPECT_NE(r.err.find(sjis_name + " \x82\xa9\x82\xe7\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xdc\x82\xb7"),
            std::string::npos);
  EXPECT_NE(r.out.find("Warning: obj ball \x82\xcd\x83\x49\x83\x75\x83\x57\x83\x46\x83\x4e\x83\x67"),
            std::string::npos);
  EXPECT_NE(r.out.find("Warning: can't open '" + sjis_name + "'."), std::string::npos);
}

TEST_F(Pindrel, ScaleOptionsSwitchAutomaticScalingOff) {
  write("s.frm", "fram { eye scr ( 1 1 ) obj ball }\n");
  write("SCALE.DAT", "ball 0.001953125 -1 -1 -1 1 1 1\n");
  // Each form sets scale_frame to 1/500: 512 x 0.002 x 128 = 131.
  for (const char* opt : {"--scale-frame=500", "--scale-frame500", "--SCALE-FRAME=500"}) {
    auto r = pindrel({opt, "s.frm"});
    ASSERT_EQ(r.code, 0) << opt;
    EXPECT_NE(r.err.find("scale_frame を 1/500 にします。\n"), std::string::npos) << opt;
    Afm f = afm("s.AFM");
    EXPECT_EQ(f.mat187(0, 0, 0, 0), -131) << opt;
    EXPECT_EQ(f.word(16 + 58), 64) << opt;  // zoom stays 2
  }
  // --scale-zoom alone: sf stays 0.001 and sp 1.
  auto r = pindrel({"--scale-zoom=3", "s.frm"});
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("scale_zoom を 3 にします。\n"), std::string::npos);
  Afm f = afm("s.AFM");
  EXPECT_EQ(f.word(16 + 58), 42);  // 128 / 3
  EXPECT_EQ(f.mat187(0, 0, 0, 0), -66);
  EXPECT_EQ(f.word(16 + 44), 128);  // wscale[0] = 128 x sp
  r = pindrel({"--scale-pers=2", "s.frm"});
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("scale_pers を 2 にします。\n"), std::string::npos);
  EXPECT_EQ(afm("s.AFM").word(16 + 44), 256);
}

TEST_F(Pindrel, ScaleFileOption) {
  write("s.frm", "fram { eye scr ( 1 1 ) obj ball }\n");
  write("MY.DAT", "ball 0.001953125 -1 -1 -1 1 1 1\n");
  write("SCALE.DAT", "ball 0.25 -1 -1 -1 1 1 1\n");
  auto r = pindrel({"-zMY.DAT", "--scale-frame=1000", "s.frm"});
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("AGCへの変換スケールを MY.DAT から読み込みます。\n"), std::string::npos);
  EXPECT_EQ(afm("s.AFM").mat187(0, 0, 0, 0), -66);
  // The file name is matched without regard to case; a missing one only warns.
  r = pindrel({"-zmy.dat", "--scale-frame=1000", "s.frm"});
  EXPECT_EQ(afm("s.AFM").mat187(0, 0, 0, 0), -66);
  r = pindrel({"-zNONE.DAT", "--scale-frame=1000", "s.frm"});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Warning: can't open 'NONE.DAT'.\n");
  EXPECT_EQ(afm("s.AFM").mat187(0, 0, 0, 0), -262);  // default scale 1/2048
}

TEST_F(Pindrel, UnusableScaleFallsBackToTheDefault) {
  write("s.frm", "fram { eye scr ( 1 1 ) obj ball }\n");
  write("SCALE.DAT", "ball 0 0 0 0 0 0 0\n");
  auto r = pindrel({"--scale-frame=1000", "s.frm"});
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("Warning: SCALE.DAT の ball のスケール 0 は使えません。"), std::string::npos);
  EXPECT_EQ(afm("s.AFM").mat187(0, 0, 0, 0), -262);
}

TEST_F(Pindrel, ErrorInTheThirdBlockLeavesNoOutput) {
  write("bad.frm", frame_block({"a", "b"}) + frame_block({}) + "fram { obj a }\n" + frame_block({"a"}));
  write("bad.AFM", "earlier file");
  auto r = pindrel({"bad.frm", "a.agc", "b.agc"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("視点指定"), std::string::npos);  // the reader's message
  EXPECT_EQ(e2e::read_file(path("bad.AFM")), "earlier file");
  // Without AGC names the first pass passes over the block, the second one stops there.
  r = pindrel({"bad.frm"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(e2e::read_file(path("bad.AFM")), "earlier file");
  // A fatal error of the reader (a comment left open) part way through.
  write("cut.frm", frame_block({"a"}) + "fram { eye scr ( 1 1 ) /* open\n");
  r = pindrel({"cut.frm", "a.agc"});
  EXPECT_EQ(r.code, 20);
  EXPECT_NE(r.out.find("エンドオブファイルになりました。"), std::string::npos);
  EXPECT_FALSE(e2e::exists(path("cut.AFM")));
}

TEST_F(Pindrel, ViewFactorZeroIsRefused) {
  write("wide.frm", frame_block({"a"}) + "fram { eye scr ( 0 1 ) obj a }\n");
  auto r = pindrel({"wide.frm"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("フレーム 1 の視点指定がおかしい"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(kClosing), std::string::npos);
  EXPECT_FALSE(e2e::exists(path("wide.AFM")));
}

// An eye angle must lie between 0 and 180 degrees: 180 gives a flat camera, 360 no
// zoom, and angles above 180 or below 0 a mirrored one.
TEST_F(Pindrel, EyeAnglesThatMakeNoCameraAreRefused) {
  for (const char* angle : {"0", "180", "181", "270", "360", "400", "-45"}) {
    write("eye.frm", frame_block({"a"}) + "fram { eye deg ( " + angle + " ) obj a }\n");
    auto r = pindrel({"eye.frm"});
    EXPECT_EQ(r.code, 1) << angle;
    EXPECT_NE(r.err.find("フレーム 1 の視点指定がおかしい（視野が決まりません）。\n" + kClosing),
              std::string::npos)
        << angle << ": " << r.err;
    EXPECT_FALSE(e2e::exists(path("eye.AFM"))) << angle;
  }
  for (const char* angle : {"0.5", "90", "179.5"}) {
    write("eye.frm", "fram { eye deg ( " + std::string(angle) + " ) obj a }\n");
    EXPECT_EQ(pindrel({"eye.frm"}).code, 0) << angle;
  }
}

// A number that does not fit a double is refused by the frame reader with its line.
TEST_F(Pindrel, NumberTooLargeForADoubleIsRefused) {
  write("far.frm", frame_block({"a"}) + "fram {\n eye scr ( 1 1 )\n mov ( 1e400 0 0 ) obj a\n}\n");
  auto r = pindrel({"far.frm"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("far.frm          7 : 数値 1e400 が大きすぎます。\n"), std::string::npos) << r.out;
  EXPECT_FALSE(e2e::exists(path("far.AFM")));
}

TEST_F(Pindrel, OutputThatCannotBeWritten) {
  write("s.frm", frame_block({}));
  // Each failure names the file and the system's reason before the closing line.
  auto r = pindrel({"-onowhere/out", "s.frm"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("nowhere/out.AFM がオープンできませんでした(No such file or directory)。\n" + kClosing),
            std::string::npos)
      << r.err;
  // The target name is taken by a folder: refused before the frame file is read.
  ASSERT_EQ(::mkdir(path("taken.AFM").c_str(), 0777), 0);
  r = pindrel({"-otaken", "s.frm"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("taken.AFM は通常のファイルではないので書き込めません。\n" + kClosing), std::string::npos) << r.err;
  // A disk that fills up (a file-size limit of 1 KB) part way through the frames.
  std::string text;
  for (int f = 0; f < 20; ++f) text += frame_block({"a", "b", "a", "b"});
  write("long.frm", text);
  r = e2e::run(dir, "pindrel", {"long.frm"}, "ulimit -f 1; trap '' XFSZ; KX3D_CHARSET=utf8");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("long.AFM に書き込めませんでした(File too large)。\n" + kClosing), std::string::npos)
      << r.err;
  EXPECT_FALSE(e2e::exists(path("long.AFM")));
  // No temporary file is left beside it.
  EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir + "' | grep kx3d)\"").c_str()), 0);
}

TEST_F(Pindrel, DebugDumpAndTrace) {
  write("d.frm", frame_block({"a"}) + frame_block({}));
  auto r = pindrel({"--debug", "d.frm"});
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("デバッグモードにします。\n"), std::string::npos);
  EXPECT_NE(r.out.find("--- obj a ---\n"), std::string::npos);
  EXPECT_NE(r.out.find("clip_check():1\n"), std::string::npos);  // the default box reaches behind the eye
  EXPECT_NE(r.out.find("<<auto_scale_frame>>:"), std::string::npos);
  EXPECT_NE(r.out.find("/*** frame   0 ***/\n/* サンプルデータ */\nAfm8 afm_sample = {\n"), std::string::npos);
  EXPECT_NE(r.out.find("/*** frame   1 ***/\n"), std::string::npos);
  EXPECT_NE(r.out.find("        {                         /* afm->body.obj[0] */\n"), std::string::npos);
}

TEST_F(Pindrel, LongSceneDoesNotExhaustTheArena) {
  // Far more placements over all frames than the arena holds at once.
  std::string text;
  for (int f = 0; f < 200; ++f) text += frame_block({"a", "b", "a", "b", "a", "b", "a", "b", "a", "b"});
  write("long.frm", text);
  auto r = pindrel({"long.frm"});
  ASSERT_EQ(r.code, 0) << r.err;
  Afm f = afm("long.AFM");
  EXPECT_EQ(f.frames(), 200u);
  EXPECT_EQ(f.bytes.size(), 16u + 200 * (124 + 10 * 56));
}

TEST_F(Pindrel, TooManyPlacementsForOneRecord) {
  write("many.frm", frame_block(std::vector<std::string>(570, "a")));
  auto r = pindrel({"many.frm"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("フレーム 0 のオブジェクトが多すぎます。先頭の 567 個だけを書き込みます。"), std::string::npos);
  Afm f = afm("many.AFM");
  EXPECT_EQ(f.obj_num(0), 567u);
  EXPECT_EQ(f.bytes.size(), 16u + 124 + 567 * 56);
}

TEST_F(Pindrel, MoreNamesThanTheObjectList) {
  std::vector<std::string> names;
  for (int i = 0; i < 260; ++i) names.push_back("n" + std::to_string(i));
  write("names.frm", frame_block(names));
  auto r = pindrel({"names.frm"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("オブジェクトリストは 256 個までです。n256 以降は登録しません。"), std::string::npos);
  EXPECT_NE(r.out.find("Warning: obj n259 はオブジェクトリストに登録されていません。"), std::string::npos);
  Afm f = afm("names.AFM");
  ASSERT_EQ(f.obj_num(0), 260u);
  EXPECT_EQ(f.id(0, 0), 0);    // n259 (last statement first): not listed
  EXPECT_EQ(f.id(0, 4), 255);  // n255
}

TEST_F(Pindrel, FrameWithoutLightNeverTakesOneFromTheOtherPass) {
  // Frame 0 declares no light; frame 1 does. The first pass over the file for the
  // names must not lend frame 1's light to frame 0.
  write("l.frm", frame_block({"a"}) + frame_block({"a"}, "  light pal ( 1 0 0 1 )\n"));
  ASSERT_EQ(pindrel({"-otwo", "l.frm"}).code, 0);
  ASSERT_EQ(pindrel({"-oone", "l.frm", "a.agc"}).code, 0);
  Afm two = afm("two.AFM"), one = afm("one.AFM");
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two.bytes, one.bytes);
  for (int w = 0; w < 4; ++w) EXPECT_EQ(two.word(two.record(0) + 112 + 2 * w), 0) << w;
  EXPECT_EQ(two.word(two.record(1) + 118), 32767);  // frame 1's light strength
}

TEST_F(Pindrel, RoundTripWithTarvockScaleFile) {
  if (!e2e::exists(KX_BIN_DIR "/tarvock")) GTEST_SKIP() << "tarvock is not built";
  write("box.suf",
        "obj suf box {\n atr red\n"
        " prim poly ( -100 -50 -25  100 -50 -25  100 50 -25  -100 50 -25 )\n"
        " prim poly ( -100 -50 25  -100 50 25  100 50 25  100 -50 25 )\n}\n");
  write("box.atr", "atr red {\n col ( rgb ( 1 0 0 ) )\n amb ( 0.3 )\n dif ( 0.7 )\n spc ( 0.5 0.5 10 )\n}\n");
  auto t = e2e::run(dir, "tarvock", {"-zSCALE.DAT", "-oBOX", "box.suf", "box.atr"}, "KX3D_CHARSET=utf8");
  ASSERT_EQ(t.code, 0) << t.out << t.err;
  std::string line = e2e::read_file(path("SCALE.DAT"));
  ASSERT_EQ(line.rfind("BOX  ", 0), 0u) << line;
  double scale = std::strtod(line.c_str() + 5, nullptr);
  ASSERT_GT(scale, 0);

  write("show.frm", "fram { eye scr ( 1 1 ) obj box }\n");
  auto r = pindrel({"--scale-frame=1000", "show.frm", "BOX.AGC"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");  // the scale file has the object: no warning
  // The identity placement turns AGC units back into model units (1 / scale) and frame
  // units into board units (0.001): the first diagonal word is -(1 / scale) x 0.128.
  double v = -(1 / scale) * 0.001 * 128;
  int expected = static_cast<int>(v - 0.5);
  EXPECT_EQ(afm("show.AFM").mat187(0, 0, 0, 0), expected);
}

}  // namespace
