/*
 * Checks the command line in its two stages: tarvock_parse_option takes one argument into the
 * settings, then apply_option_defaults fills in what was not given and refuses combinations that
 * do not fit the palette. A refusal ends in a dos::ToolExit exception, which the fixture turns
 * into an exit code while it captures the standard error. Each case starts from fresh settings,
 * since options accumulate in the shared member s.
 */
#include "modelconv/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "modelconv/messages.h"
#include "platform/dos/exit.h"
#include "platform/dos/textout.h"
#include "toolkit/usage.h"

namespace modelconv {
namespace {

// For a known option with an unacceptable value. It differs from the next text by a single の, so
// the two are easily confused when edited.
const char* const OPTION_VALUE_ERROR =
    "コマンドラインエラー：オプション指定の誤り\nエラーが発生しました。\n\n";
// For an argument that matches no option.
const char* const UNKNOWN_OPTION_ERROR =
    "コマンドラインエラー：オプションの指定の誤り\nエラーが発生しました。\n\n";

class Options : public ::testing::Test {
 protected:
  // The expected messages are UTF-8 literals, so the output must not be converted to another
  // character set. TearDown undoes the setting for the tests that follow.
  void SetUp() override { dos::set_output_charset(dos::Charset::Utf8); }
  void TearDown() override { dos::reset_output_charset(); }

  // Runs f with the standard error captured; returns the exit code (-1: no exit).
  int run(const std::function<void()>& f) {
    ::testing::internal::CaptureStderr();
    // Stands for "returned normally"; the exits tested here all carry code 1, so the two outcomes
    // cannot be mixed up.
    int code = -1;
    try {
      f();
    } catch (const dos::ToolExit& e) {
      code = e.code;
    }
    // Pushes out buffered text before the capture ends, on both the normal and the exit path, so
    // that err is complete.
    std::fflush(stderr);
    err = ::testing::internal::GetCapturedStderr();
    return code;
  }
  // Returns -1 when the argument was accepted. Each call replaces err, so a message must be
  // checked before the next parse or run.
  int parse(const char* arg) {
    return run([&] { tarvock_parse_option(s, arg); });
  }

  TarvockSettings s;
  std::string err;
};

TEST_F(Options, AcceptedValues) {
  // The table fixes the spelling rules too. Names ignore case and "=" may be left out after -icm
  // and -cmin. Numbers follow the C prefixes: 010 is 8 and 0x100 is 256. A name is matched as a
  // prefix, so -ambient is -amb with a text that reads as 0. With -o the extension is replaced:
  // foo.xyz gives foo.AGC and foo.COL.
  struct Case {
    const char* arg;
    std::function<bool(const TarvockSettings&)> check;
    const char* message;
  } cases[] = {
      {"-icm=4", [](auto& t) { return t.ICM == 4; }, "ICモード(I4C5)にします。\n"},
      {"/ICM4", [](auto& t) { return t.ICM == 4; }, "ICモード(I4C5)にします。\n"},
      {"-Icm=6", [](auto& t) { return t.ICM == 6; }, "ICモード(I6C3)にします。\n"},
      {"-icm", [](auto& t) { return t.ICM == 0; }, "Indexモードにします。\n"},
      {"-cmax=63", [](auto& t) { return t.cmax == 63; }, ""},
      {"-cmax=65536", [](auto& t) { return t.cmax == 0; }, ""},
      {"-CMIN3", [](auto& t) { return t.cmin == 3; }, ""},
      {"-imax=7", [](auto& t) { return t.imax == 7; }, ""},
      {"-imin=2", [](auto& t) { return t.imin == 2; }, ""},
      {"-amb=0x7fff", [](auto& t) { return t.amb == 0x7fff; }, ""},
      {"-ambient", [](auto& t) { return t.amb == 0; }, ""},
      {"-dif=010", [](auto& t) { return t.dif == 8; }, ""},
      {"-spc=100", [](auto& t) { return t.spc == 100; }, ""},
      {"-s32768", [](auto& t) { return t.given_scale == 1.0; }, "scale=32768/32768 で変換します。\n"},
      {"-s0x100", [](auto& t) { return t.given_scale == 256.0 / 32768; },
       "scale=256/32768 で変換します。\n"},
      {"-ofoo.xyz", [](auto& t) { return t.geometry_name == "foo.AGC" && t.palette_name == "foo.COL"; },
       ""},
      {"-Odir/car", [](auto& t) { return t.geometry_name == "dir/car.AGC"; }, ""},
      {"-z", [](auto& t) { return t.scale_file_name == "scale.dat"; },
       "スケール情報を scale.dat に出力します。\n"},
      {"-zSCALES.DAT", [](auto& t) { return t.scale_file_name == "SCALES.DAT"; },
       "スケール情報を SCALES.DAT に出力します。\n"},
      {"-agd", [](auto& t) { return t.output_format == OUTPUT_AGD; }, "AGD形式で出力します。\n"},
      {"-AGD", [](auto& t) { return t.output_format == OUTPUT_AGD; }, "AGD形式で出力します。\n"},
      {"-kx3d", [](auto& t) { return t.preview_on && t.view_mode == 1; }, "KX3D表示(PEモード)します。\n"},
      {"-kx3d-pe", [](auto& t) { return t.preview_on && t.view_mode == 1; },
       "KX3D表示(PEモード)します。\n"},
      {"-kx3d-pa", [](auto& t) { return t.preview_on && t.view_mode == 0; },
       "KX3D表示(PAモード)します。\n"},
      {"--DEBUG", [](auto& t) { return t.debug_mode; }, "デバッグモードにします。\n"},
  };
  for (const Case& c : cases) {
    s = TarvockSettings{};
    EXPECT_EQ(parse(c.arg), -1) << c.arg;
    EXPECT_TRUE(c.check(s)) << c.arg;
    EXPECT_EQ(err, c.message) << c.arg;
  }
}

TEST_F(Options, RefusedValuesAndUnknownOptions) {
  // Both sides of the limits matter here: -s takes 1 to 32768, and unlike -icm it does not accept
  // "=". A slash, though valid before ICM, does not introduce agd or kx3d. A number too long for
  // an integer is refused and not wrapped into range.
  struct Case {
    const char* arg;
    const char* message;
  } cases[] = {
      {"-icm=2", OPTION_VALUE_ERROR},    {"-icm=7", OPTION_VALUE_ERROR},
      {"-cmax=64", OPTION_VALUE_ERROR},  {"-imin=-1", OPTION_VALUE_ERROR},
      {"-amb=32768", OPTION_VALUE_ERROR}, {"-spc=-1", OPTION_VALUE_ERROR},
      {"-s0", OPTION_VALUE_ERROR},       {"-s=5", OPTION_VALUE_ERROR},
      {"-s32769", OPTION_VALUE_ERROR},   {"-s99999999999999999999", OPTION_VALUE_ERROR},
      {"/agd", UNKNOWN_OPTION_ERROR},    {"/kx3d", UNKNOWN_OPTION_ERROR},
      {"-q", UNKNOWN_OPTION_ERROR},      {"-", UNKNOWN_OPTION_ERROR},
  };
  for (const Case& c : cases) {
    s = TarvockSettings{};
    EXPECT_EQ(parse(c.arg), 1) << c.arg;
    EXPECT_EQ(err, c.message) << c.arg;
  }
}

TEST_F(Options, QuestionMarkPrintsTheUsage) {
  // The usage text is taken from this registered table, so it has to be set before "-?" is parsed.
  toolkit::set_usage_lines(msg::USAGE_LINES);
  ::testing::internal::CaptureStdout();
  // Asking for help also ends the program, with the same code 1 as an error.
  EXPECT_EQ(parse("-?"), 1);
  std::string out = ::testing::internal::GetCapturedStdout();
  // rfind with start position 0 can only match at the very beginning, so this tests that the
  // output starts with the banner and the command line.
  EXPECT_EQ(out.rfind(std::string(msg::USAGE_BANNER) + "\n使用法: tarvock", 0), 0u) << out;
  EXPECT_NE(out.find("-kx3d-pe          : KX3D表示する(PEモード:裏面表示/非表示切替機能)\n"),
            std::string::npos);
  // The short form -kx3d is accepted by the parser but is not listed; the blank after it keeps the
  // longer spellings from matching.
  EXPECT_EQ(out.find("-kx3d "), std::string::npos);
}

TEST_F(Options, DefaultsFollowTheMode) {
  struct Case {
    int16_t icm;
    int16_t cmax, imax;
  } cases[] = {{0, 511, 0}, {3, 63, 7}, {4, 31, 15}, {5, 15, 31}, {6, 7, 63}};
  for (const Case& c : cases) {
    s = TarvockSettings{};
    s.ICM = c.icm;
    ASSERT_EQ(run([&] { apply_option_defaults(s); }), -1) << c.icm;
    EXPECT_EQ(s.cmin, 1);
    EXPECT_EQ(s.imin, 0);
    EXPECT_EQ(s.cmax, c.cmax);
    EXPECT_EQ(s.imax, c.imax);
    EXPECT_EQ(s.amb, 0);
    // The default weights add up to full scale: 0x5555 + 0x2aaa = 0x7fff.
    EXPECT_EQ(s.dif, 0x5555);
    EXPECT_EQ(s.spc, 0x2aaa);
  }
  // -agd sets its weights over any given ones.
  s = TarvockSettings{};
  // Given before -agd and still replaced: the weights of the format win when the defaults are
  // applied.
  parse("-amb=5");
  parse("-agd");
  ASSERT_EQ(run([&] { apply_option_defaults(s); }), -1);
  EXPECT_EQ(s.amb, 0x1000);
  EXPECT_EQ(s.dif, 0x6fff);
  EXPECT_EQ(s.spc, 0x7fff);
}

// Bounds that would put a palette entry outside the palette, or an I or C outside its
// bits of the index, or a lower bound above its upper one, are refused like an
// out-of-range value.
TEST_F(Options, BoundsOutsideThePaletteAreRefused) {
  struct Case {
    std::vector<const char*> args;
    bool refused;
  } cases[] = {
      {{"-icm=0", "-imax=1"}, true},  // index 512 and beyond
      {{"-icm=0", "-imin=1"}, true},
      {{"-icm=0", "-cmin=0"}, true},  // would overwrite entry 0
      {{"-icm=0", "-cmax=63"}, false},
      {{"-cmax=16"}, true},           // C spills into the I bits with ICM 5
      {{"-icm=6", "-cmax=8"}, true},
      {{"-icm=6", "-cmax=7", "-imax=63"}, false},
      {{"-icm=3", "-imax=8"}, true},
      {{"-imin=32"}, true},
      {{"-cmin=16"}, true},
      {{"-cmin=0"}, false},           // column 0 is never used
      {{"-amb=0x7fff", "-dif=0x7fff"}, true},  // full light one I beyond the column
      {{"-amb=0x7fff", "-dif=0x7ffe"}, false},
      {{"-amb=0x7fff", "-dif=0x7fff", "-spc=0x7fff"}, true},
      // A lower bound above its upper bound leaves no room for any colour.
      {{"-cmin=9", "-cmax=8"}, true},
      {{"-cmin=8", "-cmax=8"}, false},
      {{"-cmin=12"}, false},          // the default cmax is 15
      {{"-icm=6", "-cmin=5", "-cmax=4"}, true},
      {{"-imin=20", "-imax=10"}, true},
      {{"-imin=10", "-imax=10"}, false},
      {{"-icm=4", "-imin=12", "-imax=11"}, true},
      {{"-icm=0", "-cmin=40", "-cmax=20"}, true},
  };
  for (const Case& c : cases) {
    s = TarvockSettings{};
    // Each option must pass on its own, because a bound can be judged only once the mode and the
    // other bounds are known, whatever their order on the command line.
    for (const char* a : c.args) ASSERT_EQ(parse(a), -1) << a;
    int code = run([&] { apply_option_defaults(s); });
    EXPECT_EQ(code, c.refused ? 1 : -1) << c.args.back();
    if (c.refused) {
      // A bad combination gives the same text as a single bad value, without naming the option.
      EXPECT_EQ(err, OPTION_VALUE_ERROR);
    }
  }
}

}  // namespace
}  // namespace modelconv
