// The conversion run and the check pass over a back end that records the boxes and what
// is drawn: status names, picture names longer than their field.
#include "movieconv/conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "movieconv/frame_coder.h"
#include "platform/dos/textout.h"
#include "tch_test_support.h"

namespace movieconv {
namespace {

class TextDC : public owl::TDC {
 public:
  explicit TextDC(std::vector<std::string>& log) : log_(log) {}
  void FillWhite(const owl::TRect&) override {}
  void DrawDib(int, int, const owl::TDib&) override {}
  void TextOut(int, int, const std::string& t) override { log_.push_back("text " + t); }

 private:
  std::vector<std::string>& log_;
};

class RecordingBackend : public owl::Backend {
 public:
  explicit RecordingBackend(std::vector<std::string>& log) : log_(log) {}
  int MessageBox(owl::TWindow*, const std::string& text, const std::string& caption, unsigned) override {
    log_.push_back("box " + caption + ": " + text);
    return owl::IDOK;
  }
  bool FileDialog(owl::TWindow*, owl::TOpenSaveData&, bool) override { return false; }
  bool InputDialog(owl::TWindow*, const std::string&, const std::string&, std::string&, size_t) override {
    return false;
  }
  bool ModalDialog(owl::TWindow*, int) override { return false; }
  void PumpWaitingMessages(owl::TApplication&) override {}
  int Run(owl::TApplication&) override { return 0; }
  std::unique_ptr<owl::TDC> ClientDC(owl::TWindow&) override { return std::make_unique<TextDC>(log_); }
  void Invalidate(owl::TWindow&) override {}
  bool IsHeadless() const override { return false; }

 private:
  std::vector<std::string>& log_;
};

std::string bmp240() {
  auto le = [](uint32_t v, int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += char(v >> (8 * i));
    return b;
  };
  std::string px(768 * 240, '\x50');
  return "BM" + le(uint32_t(54 + px.size()), 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(256, 4) + le(240, 4) +
         le(1, 2) + le(24, 2) + le(0, 4) + le(uint32_t(px.size()), 4) + std::string(16, '\0') + px;
}

class ConversionRun : public testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    before_ = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    set_picture_ext("BMP");
    owl::set_backend(std::make_unique<RecordingBackend>(log));
  }
  void TearDown() override {
    owl::set_backend(owl::make_headless_backend());
    run_state() = RunState{};
    dos::reset_output_charset();
    EXPECT_EQ(chdir(before_), 0);
    free(before_);
    ScratchDir::TearDown();
  }
  std::vector<std::string> log;
  owl::TWindow window;
  char* before_ = nullptr;
};

TEST(StatusName, IsTheNameAfterTheLastSeparator) {
  struct Case {
    const char* file;
    const char* shown;
  } cases[] = {{"a/b/p001.BMP", "p001.BMP"}, {"c:\\pics\\p.bmp", "p.bmp"}, {"p.bmp", "p.bmp"}, {"d/", ""}};
  for (const Case& c : cases) EXPECT_EQ(display_name(c.file), c.shown) << c.file;
  // A Shift-JIS trail byte 0x5C (ソ is 83 5C) is part of its character.
  dos::set_output_charset(dos::Charset::Cp932);
  EXPECT_EQ(display_name("d\\\x83\x5C.BMP"), "\x83\x5C.BMP");
  dos::reset_output_charset();
  EXPECT_EQ(display_name("d\\\x83\x5C.BMP"), ".BMP");
}

// Picture file names have room for 127 characters: a longer one is refused, even when
// such a file exists, by the check pass (as missing) and by the run (as not loadable).
TEST_F(ConversionRun, PictureNamesLongerThanTheirFieldAreRefused) {
  std::string folder(118 - dir.size(), 'f');  // DIR/FOLDER/p: a 121-character entry name
  ASSERT_EQ(::mkdir(path(folder).c_str(), 0755), 0);
  write(folder + "/p001.BMP", bmp240());
  write(folder + "/p.BMP", bmp240());
  write("t.tch", folder + "/p[1]\n" + folder + "/p\n");
  ASSERT_EQ(load_timechart(path("t")), 1);
  const std::string long_name = path(folder + "/p001.BMP"), short_name = path(folder + "/p.BMP");
  ASSERT_EQ(long_name.size(), 128u);
  ASSERT_EQ(short_name.size(), 125u);

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(check_pictures(&window), 0);
  EXPECT_EQ(run_state().missing, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "名前が長すぎます: " + long_name + "\n");
  EXPECT_EQ(log, std::vector<std::string>{"box Kelvane: ビットマップファイル(" + long_name + ")を開けません"});
  EXPECT_EQ(read("kelvane.log"), "ビットマップファイル(" + long_name + ")を開けません\n");

  log.clear();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(convert_timechart(&window, "t", "m.mix", 1000, false), 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, (std::vector<std::string>{"box Kelvane: ビットマップファイル(" + long_name + ")を開けません",
                                           "box Kelvane: OpenDIB: コンバートに失敗しました。"}));
  EXPECT_EQ(read("m.mix").substr(52, 4), std::string("\0\0\4\0", 4));  // no frame before the pad entry

  // The 125-character name alone converts.
  write("t.tch", folder + "/p\n");
  ASSERT_EQ(load_timechart(path("t")), 1);
  log.clear();
  EXPECT_EQ(check_pictures(&window), 1);
  EXPECT_EQ(convert_timechart(&window, "t", "m.mix", 1000, false), 1);
  EXPECT_EQ(log, std::vector<std::string>{"text p.BMP                    "});
}

}  // namespace
}  // namespace movieconv
