// kelvane's window under a private X server, used as a person would: the menu through
// the keyboard, the file chooser, drops, the about box, closing; checked by window
// titles, sizes, files and regions of screenshots.
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>

#include "e2e_support.h"
#include "gui_support.h"

namespace {

constexpr int kMenuBar = 25;

struct Colour {
  uint8_t r, g, b;
};
constexpr Colour kRed{220, 40, 40}, kGreen{40, 200, 60}, kBlue{40, 60, 220}, kYellow{230, 220, 40};

// A 24-bit BMP of w x h pixels in four quadrants: red, green above blue, yellow.
std::string quadrant_bmp(int w, int h, Colour tl = kRed, Colour tr = kGreen, Colour bl = kBlue, Colour br = kYellow) {
  size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
  std::string px(stride * size_t(h), '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int top = h - 1 - y;  // rows are stored bottom-up
      Colour c = top < h / 2 ? (x < w / 2 ? tl : tr) : (x < w / 2 ? bl : br);
      char* p = &px[size_t(y) * stride + size_t(x) * 3];
      p[0] = char(c.b), p[1] = char(c.g), p[2] = char(c.r);
    }
  auto le = [](uint32_t v, int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += char(v >> (8 * i));
    return b;
  };
  return "BM" + le(uint32_t(54 + px.size()), 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(uint32_t(w), 4) +
         le(uint32_t(h), 4) + le(1, 2) + le(24, 2) + le(0, 4) + le(uint32_t(px.size()), 4) + std::string(16, '\0') + px;
}

gui::Rgb rgb(Colour c) { return {c.r, c.g, c.b}; }

class KelvaneWindow : public e2e::Scratch {
 protected:
  void SetUp() override {
    e2e::Scratch::SetUp();
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    // A copy of the program, so that its INI file is the scratch folder's.
    ASSERT_EQ(std::system(("cp '" KX_BIN_DIR "/kelvane' '" + dir + "/kelvane'").c_str()), 0);
  }
  void TearDown() override {
    if (pid > 0) gui::wait_exit(pid, 0.1);
    if (HasFailure()) std::fprintf(stderr, "kelvane's output:\n%s\n", e2e::read_file(dir + "/.output").c_str());
    e2e::Scratch::TearDown();
  }

  // Starts the program with `args` in folder `cwd` (the scratch folder when empty).
  void launch(const std::vector<std::string>& args = {}, const std::string& cwd = "") {
    std::vector<std::string> argv = {dir + "/kelvane"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Fontconfig keeps its caches to the end of the process; in the sanitizer build
    // every other leak still fails the run.
    e2e::write_file(dir + "/.lsan", "leak:libfontconfig.so\n");
    pid = gui::spawn(argv, {"DISPLAY=" + x.display(), "HOME=" + dir, "LSAN_OPTIONS=suppressions=" + dir + "/.lsan"},
                     cwd.empty() ? dir : cwd, dir + "/.output");
    ASSERT_TRUE(x.wait_window("kelvane", main)) << "no main window";
    x.point_at(main);
  }
  // The program's exit code once it ended (after `seconds` at most).
  int exit_code(double seconds = 20) {
    int code = gui::wait_exit(pid, seconds);
    pid = -1;
    return code;
  }
  // With KX_GUI_SHOTS set, keeps a picture of the screen's top-left corner there.
  void shot(const std::string& what) {
    if (const char* shots = std::getenv("KX_GUI_SHOTS")) {
      std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
      gui::write_png(x.capture(0, 0, 640, 480), std::string(shots) + "/" + name + "-" + what + ".png");
    }
  }
  std::string ini() const { return e2e::read_file(dir + "/kelvane.INI"); }
  // The client area, below the menu bar.
  gui::Image client() {
    x.refresh(main);
    return x.capture(main.x, main.y + kMenuBar, main.w, main.h - kMenuBar);
  }

  gui::XServer x;
  gui::TopWindow main;
  pid_t pid = -1;
};

TEST_F(KelvaneWindow, StartsWithItsTitledWhiteWindowAndMenu) {
  launch();
  EXPECT_EQ(main.w, 256);
  EXPECT_EQ(main.h, 240 + kMenuBar);
  EXPECT_EQ(x.wm_name(main.id), "kelvane");
  EXPECT_TRUE(gui::wait_until([&] {
    gui::Image c = client();
    return c.near(0, 0, c.w, c.h, {255, 255, 255}, 0) == c.w * c.h;
  }, 10)) << "the client paints white";
  gui::Image bar = x.capture(main.x, main.y, main.w, kMenuBar);
  EXPECT_GT(bar.dark(0, 0, bar.w, bar.h), 20) << "the menu titles are drawn";
  x.close(main.id);
  EXPECT_EQ(exit_code(), 0);
}

// Rows of an open menu: dark (black text) pixels of each of `rows` equal rows, and the
// white pixels of its left margin (where a check mark's box is drawn).
struct MenuRows {
  std::vector<int> dark, margin_white;
};
MenuRows menu_rows(const gui::Image& popup, int rows) {
  MenuRows m;
  int border = 3, h = (popup.h - 2 * border) / rows;
  for (int r = 0; r < rows; ++r) {
    int y0 = border + r * h, y1 = y0 + h;
    m.dark.push_back(popup.dark(border, y0, popup.w - border, y1));
    m.margin_white.push_back(popup.near(border, y0, 22, y1, {255, 255, 255}, 8));
  }
  return m;
}

TEST_F(KelvaneWindow, OpensATimechartThroughTheMenuAndFitsTheWindowToItsFirstPicture) {
  e2e::write_file(path("wide001.bmp"), quadrant_bmp(320, 200));
  e2e::write_file(path("wide.tch"), "wide001\n");
  launch();
  gui::TopWindow popup;
  x.keys("alt+f");
  ASSERT_TRUE(gui::wait_until([&] { return x.find_popup(popup); }, 10));
  MenuRows before = menu_rows(x.capture(popup), 4);
  EXPECT_GT(before.dark[0], 20) << "open is enabled";
  EXPECT_EQ(before.dark[1], 0) << "save-as is grayed without a timechart";
  x.keys("Down Return");
  gui::TopWindow chooser;
  ASSERT_TRUE(x.wait_window("ファイルを開く", chooser));
  x.point_at(chooser);
  x.type("wide.tch");
  x.keys("Return");
  ASSERT_TRUE(gui::wait_until([&] { return x.refresh(main) && main.w == 320; }, 10));
  EXPECT_EQ(main.h, 200 + kMenuBar);
  x.point_at(main);
  // The picture at (0, 0) in its own size: each quadrant in its colour.
  const int q = 100 * 60;
  gui::Image c;
  EXPECT_TRUE(gui::wait_until([&] { return (c = client()).near(30, 20, 130, 80, rgb(kRed)) > q * 9 / 10; }, 10));
  ASSERT_EQ(c.w, 320);
  EXPECT_GT(c.near(30, 20, 130, 80, rgb(kRed)), q * 9 / 10);
  EXPECT_GT(c.near(190, 20, 290, 80, rgb(kGreen)), q * 9 / 10);
  EXPECT_GT(c.near(30, 120, 130, 180, rgb(kBlue)), q * 9 / 10);
  EXPECT_GT(c.near(190, 120, 290, 180, rgb(kYellow)), q * 9 / 10);
  shot("opened");
  // Save-as is enabled now.
  x.keys("alt+f");
  ASSERT_TRUE(gui::wait_until([&] { return x.find_popup(popup); }, 10));
  EXPECT_GT(menu_rows(x.capture(popup), 4).dark[1], 20);
  x.keys("Escape");
  x.close(main.id);
  EXPECT_EQ(exit_code(), 0);
}

TEST_F(KelvaneWindow, ADropOpensTheFirstDroppedTimechart) {
  e2e::write_file(path("a001.bmp"), quadrant_bmp(256, 240, kBlue, kBlue, kBlue, kBlue));
  e2e::write_file(path("a.tch"), "a001\n");
  e2e::write_file(path("b001.bmp"), quadrant_bmp(200, 120));
  e2e::write_file(path("my chart.tch"), "b001\n");
  launch();
  // A file manager's drop: URIs with escapes, the first file taken.
  ASSERT_TRUE(x.drop(main, 100, 100, "file://" + dir + "/my%20chart.tch\r\nfile://" + dir + "/a.tch\r\n"));
  ASSERT_TRUE(gui::wait_until([&] { return x.refresh(main) && main.w == 200; }, 10)) << main.w;
  EXPECT_EQ(main.h, 120 + kMenuBar);
  gui::Image c;
  EXPECT_TRUE(gui::wait_until([&] { return (c = client()).near(10, 10, 90, 50, rgb(kRed)) > 80 * 40 * 9 / 10; }, 10));
  EXPECT_GT(c.near(110, 70, 190, 110, rgb(kYellow)), 80 * 40 * 9 / 10);
  ASSERT_TRUE(x.drop(main, 50, 50, "file://" + dir + "/a.tch\r\n"));
  ASSERT_TRUE(gui::wait_until([&] { return x.refresh(main) && main.w == 256; }, 10)) << main.w;
  EXPECT_EQ(main.h, 240 + kMenuBar);
  EXPECT_TRUE(gui::wait_until([&] { return client().near(0, 0, 256, 240, rgb(kBlue)) > 256 * 240 * 9 / 10; }, 10));
  x.close(main.id);
  EXPECT_EQ(exit_code(), 0);
}

TEST_F(KelvaneWindow, FormatCommandsMoveTheCheckMarkAndKeepTheFormatInTheIniFile) {
  launch();
  gui::TopWindow popup, input;
  auto marks = [&] {
    x.keys("alt+p");
    EXPECT_TRUE(gui::wait_until([&] { return x.find_popup(popup); }, 10));
    MenuRows m = menu_rows(x.capture(popup), 4);
    x.keys("Escape");
    std::string checked;
    for (int r = 0; r < 4; ++r) checked += m.margin_white[size_t(r)] > 15 ? 'x' : '-';
    return checked;
  };
  EXPECT_EQ(marks(), "x---") << "BMP is the default";
  x.keys("alt+p Down Down Return");
  ASSERT_TRUE(gui::wait_until([&] { return ini().find("PictureFormat=PPM") != std::string::npos; }, 10)) << ini();
  EXPECT_NE(ini().find("[Kelvane]"), std::string::npos);
  EXPECT_EQ(marks(), "-x--");
  // Another extension through the input dialog: one leading "." dropped; one longer
  // than the dialog's 15 characters is refused with a message and can be mended.
  x.keys("alt+p Down Down Down Down Return");
  ASSERT_TRUE(x.wait_window("画像形式指定(その他)", input));
  x.point_at(input);
  x.keys("ctrl+a");
  x.type("abcdefghijklmnop");
  x.keys("Return");
  gui::TopWindow refusal;
  ASSERT_TRUE(x.wait_window("画像形式指定(その他)", refusal, input.id));
  x.point_at(refusal);
  x.keys("Return");
  ASSERT_TRUE(gui::wait_until([&] { return x.gone(refusal.id); }, 10));
  EXPECT_NE(ini().find("PictureFormat=PPM"), std::string::npos) << "nothing saved yet";
  x.point_at(input);
  x.keys("ctrl+a");
  x.type(".rgb");
  x.keys("Return");
  ASSERT_TRUE(gui::wait_until([&] { return ini().find("PictureFormat=rgb") != std::string::npos; }, 10)) << ini();
  x.point_at(main);
  EXPECT_EQ(marks(), "---x");
  x.close(main.id);
  EXPECT_EQ(exit_code(), 0);
}

TEST_F(KelvaneWindow, TheAboutBoxShowsTheVersionLines) {
  launch();
  x.keys("alt+h Down Return");
  gui::TopWindow about;
  ASSERT_TRUE(x.wait_window("kelvane プログラムについて", about));
  EXPECT_EQ(x.wm_name(about.id), "kelvane プログラムについて");
  EXPECT_EQ(about.w, 408);
  EXPECT_EQ(about.h, 130);
  gui::sleep_ms(200);
  gui::Image a = x.capture(about);
  shot("about");
  // Lines (2 pixels a dialog unit): the title at y 8, the version at 28, the copyright
  // from 54; the build line at (272, 110) stays empty; the icon at (4, 4).
  EXPECT_GT(a.dark(40, 8, 400, 26), 40);
  EXPECT_GT(a.dark(40, 28, 400, 46), 40);
  EXPECT_GT(a.dark(40, 54, 400, 80), 40);
  EXPECT_EQ(a.dark(272, 110, 404, 126), 0);
  EXPECT_GT(a.near(4, 4, 36, 36, {40, 40, 48}, 10), 100);
  x.point_at(about);
  x.keys("Return");
  ASSERT_TRUE(gui::wait_until([&] { return x.gone(about.id); }, 10));
  x.close(main.id);
  EXPECT_EQ(exit_code(), 0);
}

// Whether the file is a completed MIX movie: its magic, and its index ends with the
// end entry; the number of frame entries.
int completed_movie_frames(const std::string& f) {
  if (f.size() < 2048 || f.compare(0, 4, std::string("MIX\0", 4)) != 0) return -1;
  int frames = 0;
  for (size_t at = 52; at + 4 <= f.size(); at += 4) {
    if (f[at + 2] == 3) ++frames;
    if (f[at + 2] == 5) return frames;
  }
  return -1;
}

class KelvaneConversion : public KelvaneWindow {
 protected:
  void SetUp() override {
    KelvaneWindow::SetUp();
    e2e::write_file(path("q001.bmp"), quadrant_bmp(256, 240, kRed, kRed, kRed, kRed));
    e2e::write_file(path("q002.bmp"), quadrant_bmp(256, 240, kGreen, kGreen, kGreen, kGreen));
    e2e::write_file(path("q003.bmp"), quadrant_bmp(256, 240, kBlue, kBlue, kBlue, kBlue));
  }
  // Chooses save-as and answers its dialog with `name`.
  void save_as(const std::string& name) {
    x.point_at(main);
    x.keys("alt+f Down Down Return");
    gui::TopWindow chooser;
    ASSERT_TRUE(x.wait_window("名前を付けて保存", chooser));
    x.point_at(chooser);
    x.type(name);
    x.keys("Return");
  }
  // Waits for the box titled `caption`, checks it shows a text, and closes it with OK.
  void answer_box(const std::string& caption) {
    gui::TopWindow box;
    ASSERT_TRUE(x.wait_window(caption, box, main.id, 60)) << caption;
    gui::sleep_ms(200);
    gui::Image b = x.capture(box);
    EXPECT_GT(b.dark(0, 0, b.w, b.h / 2), 30) << "the box's text";
    x.point_at(box);
    x.keys("Return");
    ASSERT_TRUE(gui::wait_until([&] { return x.gone(box.id); }, 10));
  }
};

TEST_F(KelvaneConversion, ConvertsThroughTheSaveDialogShowingEachPictureWithItsName) {
  e2e::write_file(path("movie.tch"), ".wait 2\nq[1-3]\n");
  launch({"movie.tch"});
  // Loaded at the first idle moment, not shown: the window keeps its size and white.
  gui::Image c;
  EXPECT_TRUE(gui::wait_until([&] { return (c = client()).near(0, 0, c.w, c.h, {255, 255, 255}, 0) == c.w * c.h; }, 10));
  gui::sleep_ms(300);
  c = client();
  EXPECT_EQ(c.w, 256);
  EXPECT_EQ(c.near(0, 0, c.w, c.h, {255, 255, 255}, 0), c.w * c.h);
  save_as("out");  // the default extension is added
  answer_box("kelvane");
  EXPECT_EQ(completed_movie_frames(e2e::read_file(path("out.AVI"))), 6);
  // The last picture at (0, 0), its name over the top-left corner.
  gui::wait_until([&] { return (c = client()).near(0, 40, 256, 240, rgb(kBlue)) > 256 * 200 * 95 / 100; }, 10);
  EXPECT_GT(c.near(0, 40, 256, 240, rgb(kBlue)), 256 * 200 * 95 / 100);
  EXPECT_GT(c.dark(0, 0, 120, 24), 30);
  EXPECT_EQ(c.dark(160, 0, 256, 24), 0);
  shot("converted");
  // Saving to the same name again asks first; Yes converts again.
  std::string first = e2e::read_file(path("out.AVI"));
  ::unlink(path("out.AVI").c_str());
  e2e::write_file(path("out.AVI"), "old");
  save_as("out.AVI");
  answer_box("名前を付けて保存");
  answer_box("kelvane");
  EXPECT_EQ(e2e::read_file(path("out.AVI")), first);
  x.close(main.id);
  EXPECT_EQ(exit_code(), 0);
}

TEST_F(KelvaneConversion, DuringAConversionItemsAreGrayedDropsIgnoredAndClosingStopsIt) {
  e2e::write_file(path("long.tch"), ".rep 3000\nq[1-3]\n.endrep\n");
  e2e::write_file(path("small001.bmp"), quadrant_bmp(200, 120));
  e2e::write_file(path("small.tch"), "small001\n");
  launch({"long.tch"});
  save_as("long");
  // After the check pass, each picture is shown while it is coded (and its frame is
  // written before the window handles anything again).
  ASSERT_TRUE(gui::wait_until([&] {
    gui::Image c = client();
    int area = 256 * 200 * 9 / 10;
    return c.near(0, 40, 256, 240, rgb(kRed)) > area || c.near(0, 40, 256, 240, rgb(kGreen)) > area ||
           c.near(0, 40, 256, 240, rgb(kBlue)) > area;
  }, 60));
  x.point_at(main);
  x.keys("alt+f");
  gui::TopWindow popup;
  ASSERT_TRUE(gui::wait_until([&] { return x.find_popup(popup); }, 10));
  MenuRows m = menu_rows(x.capture(popup), 4);
  shot("grayed");
  EXPECT_EQ(m.dark[0], 0) << "open";
  EXPECT_EQ(m.dark[1], 0) << "save-as";
  EXPECT_EQ(m.dark[2], 0) << "options";
  EXPECT_GT(m.dark[3], 20) << "exit stays enabled";
  x.keys("Escape");
  // A timechart dropped now would replace the one being converted: ignored.
  ASSERT_TRUE(x.drop(main, 100, 100, "file://" + dir + "/small.tch\r\n"));
  gui::sleep_ms(500);
  x.refresh(main);
  EXPECT_EQ(main.w, 256);
  x.close(main.id);
  EXPECT_EQ(exit_code(60), 0);
  int frames = completed_movie_frames(e2e::read_file(path("long.AVI")));
  EXPECT_GT(frames, 0) << "a completed movie of the frames before the close";
  EXPECT_LT(frames, 9000);
  EXPECT_FALSE(e2e::exists(path("kelvane.log")));
}

// The dialogs take names as long as the system does: a dropped chart and a movie name of
// 80 characters work; a dropped name longer than PATH_MAX is refused in a box.
TEST_F(KelvaneConversion, NamesAsLongAsTheSystemTakesWorkInTheDialogs) {
  const std::string long_chart = std::string(76, 'c') + ".tch";  // 80 characters
  e2e::write_file(path(long_chart), "q001\n.wait 2\nq002\n");
  launch();
  ASSERT_TRUE(x.drop(main, 100, 100, "file://" + dir + "/" + long_chart + "\r\n"));
  EXPECT_TRUE(gui::wait_until([&] { return client().near(0, 0, 256, 240, rgb(kRed)) > 256 * 240 * 9 / 10; }, 10));
  const std::string movie = std::string(76, 'm') + ".mix";
  save_as(movie);
  answer_box("kelvane");
  EXPECT_EQ(completed_movie_frames(e2e::read_file(path(movie))), 3);
  ASSERT_TRUE(x.drop(main, 100, 100, "file://" + dir + "/" + std::string(4100, 'd') + ".tch\r\n"));
  answer_box("Kelvane");
  x.close(main.id);
  EXPECT_EQ(exit_code(), 0);
}

// FLTK's file chooser hands out its absolute name in a buffer of 2,048 bytes. In a folder
// whose name nearly fills it, a short movie name works; a longer one, which the chooser
// would cut, is refused in a box and the chooser comes back.
TEST_F(KelvaneConversion, TheChoosersNamesAreTakenOnlyWhole) {
  std::string deep = dir;
  while (deep.size() < 1800) deep += "/" + std::string(200, 'd');
  deep += "/" + std::string(2030 - deep.size() - 1, 'e');  // 2,030 bytes
  ASSERT_EQ(std::system(("mkdir -p '" + deep + "'").c_str()), 0);
  e2e::write_file(path("movie.tch"), "q001\n");
  launch({path("movie.tch")}, deep);
  save_as("m.mix");  // 2,036 bytes
  answer_box("kelvane");
  EXPECT_EQ(completed_movie_frames(e2e::read_file(deep + "/m.mix")), 1);
  save_as(std::string(20, 'n'));  // 2,051 bytes
  answer_box("名前を付けて保存");
  gui::TopWindow chooser;
  ASSERT_TRUE(x.wait_window("名前を付けて保存", chooser));
  x.point_at(chooser);
  x.keys("Escape");
  ASSERT_TRUE(gui::wait_until([&] { return x.gone(chooser.id); }, 10));
  x.close(main.id);
  EXPECT_EQ(exit_code(), 0);
  EXPECT_NE(std::system(("ls '" + deep + "' | grep -q nnn").c_str()), 0);
}

// A signal that asks the program to close (SIGTERM, SIGINT, SIGHUP, SIGQUIT) closes an
// open modal dialog and the window at once, without waiting for a person: the about box,
// the input dialog, the file chooser and the first box of a check pass that would show
// sixteen.
TEST_F(KelvaneConversion, ASignalClosesAnOpenDialogAndTheWindowAtOnce) {
  std::string missing;
  for (int i = 1; i <= 17; ++i) missing += "gone" + std::to_string(i) + "\n";
  e2e::write_file(path("miss.tch"), missing);
  struct Case {
    const char* keys;
    const char* title;
    int signal;
  } cases[] = {
      {"alt+h Down Return", "kelvane プログラムについて", SIGTERM},
      {"alt+p Down Down Down Down Return", "画像形式指定(その他)", SIGINT},
      {"alt+f Down Return", "ファイルを開く", SIGHUP},
      {nullptr, "Kelvane", SIGQUIT},
  };
  for (const Case& c : cases) {
    ::unlink(path("kelvane.log").c_str());
    launch({"miss.tch"});
    if (c.keys) {
      x.keys(c.keys);
    } else {
      save_as("never");
    }
    gui::TopWindow dialog;
    ASSERT_TRUE(x.wait_window(c.title, dialog, main.id)) << c.title;
    ::kill(pid, c.signal);
    EXPECT_EQ(exit_code(5), 0) << c.title;
    EXPECT_TRUE(gui::wait_until([&] { return x.windows().empty(); }, 5)) << c.title;
  }
  // The check pass stopped at its first box: one log line, no movie.
  EXPECT_EQ(e2e::read_file(path("kelvane.log")), "ビットマップファイル(gone1.BMP)を開けません\n");
  EXPECT_FALSE(e2e::exists(path("never.AVI")));
}

TEST_F(KelvaneWindow, WithoutADisplayRunsHeadless) {
  e2e::write_file(path("q001.bmp"), quadrant_bmp(256, 240));
  e2e::write_file(path("one.tch"), "q001\n");
  pid = gui::spawn({dir + "/kelvane", "one.tch"}, {"DISPLAY=:999", "HOME=" + dir}, dir, dir + "/.output");
  EXPECT_EQ(exit_code(20), 0);
  EXPECT_TRUE(x.windows().empty());
}

}  // namespace
