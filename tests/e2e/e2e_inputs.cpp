// Inputs that are not regular files (a device, a FIFO) and inputs larger than a format
// can hold: every tool refuses them at once with its own message and exit code.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

// A run that would hang ends after 20 seconds with timeout's exit code 124.
const char* const ENV = "KX3D_CHARSET=utf8 timeout 20";

class SpecialInputs : public e2e::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    for (const char* name : {"pipe.atr", "pipe.frm", "pipe.rsp", "pipe.dat", "pipe.vrl"})
      ASSERT_EQ(::mkfifo(path(name).c_str(), 0644), 0);
    for (const char* name : {"zero.atr", "zero.frm", "zero.bmp", "zero.yyuv"})
      ASSERT_EQ(::symlink("/dev/zero", path(name).c_str()), 0);
    e2e::write_file(path("plate.suf"), "obj suf plate { atr paint prim poly ( 0 0 0 1 0 0 0 1 0 ) }\n");
    e2e::write_file(path("colors.atr"), "atr paint { col ( 1 ) amb ( 0.25 ) dif ( 0.5 ) }\n");
    // A picture one byte longer than the largest that vrltool takes (2,047 macroblock
    // rows), sparse so that it costs no disk space.
    ASSERT_EQ(::truncate((e2e::write_file(path("huge.yyuv"), ""), path("huge.yyuv")).c_str(),
                         2047 * 6144 + 1), 0);
  }
};

TEST_F(SpecialInputs, AreRefusedWithTheToolsOwnMessages) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int code;
    std::string message;  // in the standard output and error
  } cases[] = {
      {"tarvock", {"pipe.atr"}, 20, "ファイル pipe.atr がオープンできません。"},
      {"tarvock", {"zero.atr"}, 20, "ファイル zero.atr がオープンできません。"},
      {"tarvock", {"zero.frm", "plate.suf", "colors.atr"}, 20, "ファイル zero.frm がオープンできません。"},
      {"tarvock", {"@pipe.rsp"}, 1, "レスポンスファイル pipe.rsp が開けません。"},
      {"tarvock", {"@/dev/zero"}, 1, "レスポンスファイル /dev/zero が開けません。"},
      {"tarvock", {"-zpipe.dat", "plate.suf", "colors.atr"}, 1, "pipe.dat は通常のファイルではないので出力できません。"},
      {"pindrel", {"pipe.frm"}, 20, "ファイル pipe.frm がオープンできません。"},
      {"pindrel", {"zero.frm"}, 20, "ファイル zero.frm がオープンできません。"},
      {"pindrel", {"@pipe.rsp"}, 1, "レスポンスファイル pipe.rsp が開けません。"},
      {"vrltool", {"bmp2yyuv", "zero.bmp", "out"}, 1, "zero.bmp が開けません"},
      {"vrltool", {"compress", "zero.yyuv", "out"}, 1, "zero.yyuv が開けません"},
      {"vrltool", {"uncompress", "pipe.vrl", "out"}, 1, "pipe.vrl が開けません"},
      {"vrltool", {"compress", "huge.yyuv", "out"}, 1, "huge.yyuv が大きすぎます (12576768 バイトまで)"},
      {"vrltool", {"yyuv2bmp", "huge.yyuv", "out"}, 1, "huge.yyuv が大きすぎます"},
  };
  for (const Case& c : cases) {
    auto r = e2e::run(dir, c.program, c.args, ENV);
    const std::string what = c.program + " " + c.args[0];
    EXPECT_EQ(r.code, c.code) << what << "\n" << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << what << "\n" << r.out << r.err;
    EXPECT_FALSE(e2e::exists(path("out"))) << what;
    EXPECT_FALSE(e2e::exists(path("plate.AGC"))) << what;
  }
}

}  // namespace
