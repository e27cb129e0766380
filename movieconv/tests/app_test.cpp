// The application and the run over a recording back end: the window's painting, the
// enablers while a run goes on, closing during the check pass and during a run, drops,
// opening a chart, the about box.
#include "movieconv/app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "movieconv/conversion.h"
#include "movieconv/frame_coder.h"
#include "movieconv/timechart.h"
#include "movieconv/walk.h"
#include "tch_test_support.h"

namespace movieconv {
namespace {

// The log lives outside the device contexts and the back end, which all append to it by reference.
// Boxes, dialogs and drawing therefore end up in one sequence, and it outlasts the short-lived
// contexts made by ClientDC.
struct Events {
  std::vector<std::string> log;
};

class RecordingDC : public owl::TDC {
 public:
  explicit RecordingDC(Events& e) : e_(e) {}
  void FillWhite(const owl::TRect& r) override {
    e_.log.push_back("white " + std::to_string(r.right) + "x" + std::to_string(r.bottom));
  }
  void DrawDib(int, int, const owl::TDib& d) override {
    e_.log.push_back("dib " + std::to_string(d.Width()) + "x" + std::to_string(d.Height()));
  }
  void TextOut(int, int, const std::string& t) override { e_.log.push_back("text " + t); }

 private:
  Events& e_;
};

// Runs a scripted body as the message loop; every pump calls `on_pump`.
class ScriptBackend : public owl::Backend {
 public:
  ScriptBackend(Events& e, std::function<void(owl::TApplication&)> body) : e_(e), body_(std::move(body)) {}
  int MessageBox(owl::TWindow*, const std::string& text, const std::string& caption, unsigned) override {
    e_.log.push_back("box " + caption + ": " + text);
    return owl::IDOK;
  }
  bool FileDialog(owl::TWindow*, owl::TOpenSaveData& d, bool save) override {
    e_.log.push_back(save ? "save dialog" : "open dialog");
    // An empty answer stands for a cancelled dialog. The same answer serves open and save, so a
    // script sets it before each command.
    if (answer.empty()) return false;
    d.file_name = answer;
    return true;
  }
  bool InputDialog(owl::TWindow*, const std::string&, const std::string&, std::string&, size_t) override { return false; }
  bool ModalDialog(owl::TWindow*, int id) override {
    e_.log.push_back("dialog " + std::to_string(id));
    return true;
  }
  // With no on_pump set, a pump is only counted, so a script can switch its checks off by
  // assigning nullptr.
  void PumpWaitingMessages(owl::TApplication& app) override {
    ++pumps;
    if (on_pump) on_pump(app);
  }
  int Run(owl::TApplication& app) override {
    body_(app);
    return 0;
  }
  std::unique_ptr<owl::TDC> ClientDC(owl::TWindow&) override { return std::make_unique<RecordingDC>(e_); }
  // Paints the whole client area at once instead of waiting for a paint message, so the drawing is
  // in the log by the time the call returns.
  void Invalidate(owl::TWindow& w) override {
    RecordingDC dc(e_);
    w.Paint(dc, true, owl::TRect{0, 0, w.Width(), w.Height()});
  }
  // Reports a screen, so that the about box reaches ModalDialog and is logged.
  bool IsHeadless() const override { return false; }
  std::function<void(owl::TApplication&)> on_pump;
  std::string answer;
  int pumps = 0;

 private:
  Events& e_;
  std::function<void(owl::TApplication&)> body_;
};

// Builds a 24-bit BMP file of one flat colour: a 14-byte file header, a 40-byte information
// header, then the pixels from offset 54.
std::string bmp(int w, int h) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16, while
  // 256 pixels take 768 and need no padding.
  size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
  std::string px(stride * size_t(h), '\x40');
  auto le = [](uint32_t v, int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += char(v >> (8 * i));
    return b;
  };
  return "BM" + le(uint32_t(54 + px.size()), 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(uint32_t(w), 4) +
         le(uint32_t(h), 4) + le(1, 2) + le(24, 2) + le(0, 4) + le(uint32_t(px.size()), 4) + std::string(16, '\0') +
         px;
}

class AppRun : public testing::RunInScratchDir {
 protected:
  // Plays a command line through the application. The test must install its ScriptBackend first,
  // since Run executes the script held there.
  void run(std::vector<std::string> args) {
    kelvarnApp app;
    args.insert(args.begin(), "kelvane");
    // The pointers refer to the strings in args, so they are taken only after the program name has
    // been inserted, and args must stay unchanged until Run returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    app.ParseArguments(int(argv.size()), argv.data());
    app.Run();
  }
  bool has(const std::string& line) const {
    return std::find(events.log.begin(), events.log.end(), line) != events.log.end();
  }
  Events events;
};

TEST_F(AppRun, PaintDrawsWhiteThenPictureThenStatus) {
  TShowWindow w;
  w.SetSize(256, 240);
  RecordingDC dc(events);
  // With neither picture nor status text, the white fill is the only drawing.
  w.Paint(dc, true, owl::TRect{0, 0, 256, 240});
  EXPECT_EQ(events.log, (std::vector<std::string>{"white 256x240"}));
  EXPECT_FALSE(has_picture());
  run_state().current_dib = std::make_unique<owl::TDib>(256, 240, 32767);
  run_state().status_text = "待機: a.bmp                    ";
  events.log.clear();
  // Only the white fill follows the damaged rectangle; the picture is still drawn whole from the
  // corner, with the text after it.
  w.Paint(dc, true, owl::TRect{0, 0, 10, 10});
  EXPECT_EQ(events.log, (std::vector<std::string>{"white 10x10", "dib 256x240", "text 待機: a.bmp                    "}));
  EXPECT_TRUE(has_picture());
}

// Goes through a session by commands: open a chart, convert it, open the about box. The first
// chart begins with a 200 x 100 picture to show that the window takes the picture's size; a run
// needs 256 x 240 pictures, so the second chart, without it, is the one converted.
TEST_F(AppRun, InteractiveOpenConvertAndEnablers) {
  write("p001.bmp", bmp(256, 240));
  write("p002.bmp", bmp(256, 240));
  write("first.bmp", bmp(200, 100));
  write("t.tch", "first\np[1-2]\n");
  write("u.tch", "p[1-2]\n");
  std::vector<owl::TCommandEnabler> during;
  // A failed ASSERT in the script leaves only the script, and the test goes on after run. The
  // locals are captured by reference, which works because run finishes before they go out of
  // scope.
  owl::set_backend(std::make_unique<ScriptBackend>(events, [&](owl::TApplication& a) {
    auto& app = static_cast<kelvarnApp&>(a);
    auto& be = static_cast<ScriptBackend&>(owl::backend());
    EXPECT_EQ(app.GetMainWindow()->Menu(), IDR_MAIN);
    EXPECT_FALSE(app.CommandState(IDM_CONVERT).enabled);  // no timechart yet
    EXPECT_EQ(app.CommandState(IDM_FORMAT_BMP).check, 1);
    // Open through the dialog: the first picture is shown and the window fits it.
    be.answer = "t.tch";
    EXPECT_TRUE(app.Command(IDM_OPEN));
    EXPECT_EQ(app.Client()->Width(), 200);
    EXPECT_EQ(app.Client()->Height(), 100);
    ASSERT_TRUE(has_picture());
    EXPECT_TRUE(app.CommandState(IDM_CONVERT).enabled);
    // Convert: the pump sees the commands locked, a drop is ignored.
    app.FileData.file_name = "u.tch";
    ASSERT_TRUE(app.OpenTimechart(nullptr));
    be.answer = "out.mix";
    be.on_pump = [&](owl::TApplication& x) {
      // The commands are expected to be locked only while converting is set, so pumps at other
      // times are skipped.
      if (!run_state().converting) return;
      for (int id : {IDM_OPEN, IDM_CONVERT, IDM_OPTIONS, IDM_FORMAT_BMP, IDM_FORMAT_OTHER, IDM_ABOUT})
        during.push_back(static_cast<kelvarnApp&>(x).CommandState(id));
      x.DropFiles({"t.tch"});
    };
    EXPECT_TRUE(app.Command(IDM_CONVERT));
    be.on_pump = nullptr;
    // The chart dropped at each pump of the run was t.tch, so the unchanged name shows that the
    // drops had no effect.
    EXPECT_EQ(app.FileData.file_name, "u.tch");
    EXPECT_TRUE(app.CommandState(IDM_OPEN).enabled);
    app.Command(IDM_ABOUT);
  }));
  run({});
  // Without this check, a run that never pumped would pass the loop below with nothing compared.
  ASSERT_FALSE(during.empty());
  // The about box is the one command of the six that stays enabled during a run.
  for (const auto& ce : during) EXPECT_EQ(ce.enabled, ce.id == IDM_ABOUT) << ce.id;
  EXPECT_TRUE(has("box kelvane: コンバートに成功しました。"));
  EXPECT_TRUE(has("dialog 22000"));
  // The name shown comes from the chart with the extension .BMP, although the file was written as
  // p002.bmp.
  EXPECT_TRUE(has("text p002.BMP                    "));
  // The header and the padded data are both whole 2048-byte sectors, so their sum is too.
  EXPECT_EQ(read("out.mix").size() % 2048, 0u);
}

// The chart holds one picture five times, so both passes still have work left when the window
// closes at the second pump.
TEST_F(AppRun, ClosingStopsTheCheckPassAndTheRunQuietly) {
  write("p001.bmp", bmp(256, 240));
  write("t.tch", ".rep 5\np001\n.endrep\n");
  // Starting from -1 tells a pass that returned 0 from one that was never reached.
  int check_result = -1, run_result = -1;
  owl::set_backend(std::make_unique<ScriptBackend>(events, [&](owl::TApplication& a) {
    auto& app = static_cast<kelvarnApp&>(a);
    auto& be = static_cast<ScriptBackend&>(owl::backend());
    ASSERT_TRUE(app.OpenTimechart(&app.FileData.file_name));
    int pumps = 0;
    be.on_pump = [&](owl::TApplication& x) {
      if (++pumps == 2) x.GetMainWindow()->CloseWindow();
    };
    check_result = check_pictures(app.Client());
    EXPECT_EQ(pumps, 2);  // stopped at the second picture
    // The count starts again, so the same script closes the window at the second pump of the run
    // as well.
    pumps = 0;
    run_result = convert_timechart(app.Client(), "t", "m.mix", 1000, false);
  }));
  run({"t"});
  EXPECT_EQ(check_result, 0);
  EXPECT_EQ(run_result, 0);
  // Searching backwards from position 0 can match only at the start of the line, so this rejects
  // lines that begin with "box" and not those that merely contain it.
  for (const std::string& l : events.log) EXPECT_NE(l.rfind("box", 0), 0u) << l;  // no box at all
  // The movie holds the one frame coded before the close.
  std::string f = read("m.mix");
  // 60 bytes cover the 52 before the index and two 4-byte entries, enough for the two reads below.
  ASSERT_GE(f.size(), 60u);
  // The third byte of an entry is its type: the first is a frame (3) and the next already the
  // padding (4), although the header was sized for five frames.
  EXPECT_EQ(f[52 + 2], 3);
  EXPECT_EQ(f[56 + 2], 4);
}

}  // namespace
}  // namespace movieconv
