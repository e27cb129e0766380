// The conversion run and the check pass over a back end that records the boxes and what
// is drawn: status names, picture names longer than their field.
#include "movieconv/conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "codec/vrldll.h"
#include "codec/vrltables.h"
#include "movieconv/frame_coder.h"
#include "platform/dos/files.h"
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
  void PumpWaitingMessages(owl::TApplication&) override {
    if (on_pump) on_pump();
  }
  int Run(owl::TApplication&) override {
    if (body) body();
    return 0;
  }
  std::function<void()> on_pump, body;
  std::unique_ptr<owl::TDC> ClientDC(owl::TWindow&) override { return std::make_unique<TextDC>(log_); }
  void Invalidate(owl::TWindow&) override {}
  bool IsHeadless() const override { return false; }

 private:
  std::vector<std::string>& log_;
};

std::string le(uint32_t v, int n) {
  std::string b;
  for (int i = 0; i < n; ++i) b += char(v >> (8 * i));
  return b;
}

// A BMP file of 256 x `rows` pixels with `bits` 24 or 8 (a grey palette), bottom-up rows.
std::string bmp(int rows, int bits, const std::string& px) {
  std::string palette;
  for (int i = 0; bits == 8 && i < 256; ++i) palette += std::string{char(i), char(i), char(255 - i), 0};
  uint32_t off = uint32_t(54 + palette.size());
  return "BM" + le(off + uint32_t(px.size()), 4) + le(0, 4) + le(off, 4) + le(40, 4) + le(256, 4) +
         le(uint32_t(rows), 4) + le(1, 2) + le(bits, 2) + le(0, 4) + le(uint32_t(px.size()), 4) +
         std::string(16, '\0') + palette + px;
}
std::string bmp240() { return bmp(240, 24, std::string(768 * 240, '\x50')); }

// Stored rows (bottom-up) of a 24-bit picture: a pattern of the seed.
std::string rows24(int rows, int seed) {
  std::string px(768 * size_t(rows), '\0');
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < 768; ++x) px[768 * size_t(y) + size_t(x)] = char((x * seed + y * (x % 7) + seed * y * y) >> 2);
  return px;
}

class ConversionRun : public testing::RunInScratchDir {
 protected:
  void SetUp() override {
    RunInScratchDir::SetUp();
    if (HasFatalFailure()) return;
    owl::set_backend(std::make_unique<RecordingBackend>(log));
  }
  void TearDown() override {
    dos::reset_output_charset();
    RunInScratchDir::TearDown();
  }
  std::vector<std::string> log;
  owl::TWindow window;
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

// Picture file names are as long as the system takes: a long one converts; one that
// its number and extension make longer than PATH_MAX is refused with a message, never
// cut, by the check pass (as missing) and by the run (as not loadable).
TEST_F(ConversionRun, PictureNamesLongerThanTheSystemTakesAreRefused) {
  std::string folder = std::string(200, 'f') + "/" + std::string(200, 'g');
  ASSERT_EQ(::mkdir(path(folder.substr(0, 200)).c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path(folder).c_str(), 0755), 0);
  write(folder + "/p001.BMP", bmp240());
  write("t.tch", folder + "/p[1]\n");
  ASSERT_EQ(load_timechart(path("t")), 1);
  EXPECT_EQ(check_pictures(&window), 1);
  EXPECT_EQ(convert_timechart(&window, "t", "m.mix", 1000, false), 1);
  EXPECT_EQ(log, std::vector<std::string>{"text p001.BMP                    "});

  // An entry name of kNameMax - 3 characters: its picture file name is 8 longer.
  const std::string entry_name = dir + "/" + std::string(kNameMax - 3 - dir.size() - 1, 'e');
  write("t.tch", entry_name + "[1]\n");
  ASSERT_EQ(load_timechart(path("t")), 1);
  const std::string long_name = entry_name + "001.BMP";
  log.clear();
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
}

// A chart that yields no frame makes no movie: the run is refused before the movie is
// created, in a box that says why.
TEST_F(ConversionRun, ChartsWithoutFramesMakeNoMovie) {
  write("p001.bmp", bmp240());
  for (const char* chart : {"", ".v1 a.voc\n", "/* p001\n", "p[1-\n", ".wait -1\np001\n", ".wait 0\n.rep 3\n.endrep\n"}) {
    write("t.tch", chart);
    ASSERT_EQ(load_timechart(path("t")), 1) << chart;
    log.clear();
    EXPECT_EQ(convert_timechart(&window, "t", "m.mix", 1000, false), 0) << chart;
    EXPECT_EQ(log, std::vector<std::string>{"box Kelvane: Frames == 0: コンバートに失敗しました。"}) << chart;
    EXPECT_FALSE(dos::file_exists(path("m.mix"))) << chart;
  }
}

// A chart of nested repeats beyond a movie's frames is not walked picture by picture by
// the check pass (about 10^9 pictures here); the run refuses it before reading any.
TEST_F(ConversionRun, ChartsBeyondTheFrameLimitAreRefusedWithoutWalkingThem) {
  write("t.tch", ".rep 32767\n.rep 32767\np\n.endrep\n.endrep\n");
  ASSERT_EQ(load_timechart(path("t")), 1);
  EXPECT_EQ(check_pictures(&window), 1);
  EXPECT_EQ(run_state().missing, 0);
  EXPECT_EQ(convert_timechart(&window, "t", "m.mix", 1000, false), 0);
  EXPECT_EQ(log, std::vector<std::string>{"box Kelvane: Frames > 15857: コンバートに失敗しました。"});
  EXPECT_FALSE(dos::file_exists(path("m.mix")));
}

// Wait mode: a picture missing, then empty, is waited for with its status line; once
// whole it is shown with its name, coded, and deleted after its frames are written.
TEST_F(ConversionRun, WaitModeShowsTheWaitThenThePictureAndDeletesIt) {
  write("t.tch", ".wait 2\nw001\n");
  ASSERT_EQ(load_timechart(path("t")), 1);
  auto& be = static_cast<RecordingBackend&>(owl::backend());
  int pumps = 0, result = -1;
  be.on_pump = [&] {
    if (++pumps == 3) write("w001.bmp", "");
    if (pumps == 6) write("w001.bmp", bmp240());
  };
  be.body = [&] { result = convert_timechart(&window, "t", "m.mix", 1000, true); };
  owl::TApplication app("t");
  app.Run();
  EXPECT_EQ(result, 1);
  EXPECT_GT(pumps, 6);
  const std::string blanks(20, ' ');
  EXPECT_EQ(log, (std::vector<std::string>{"text 待機: w001.BMP" + blanks, "text w001.BMP" + blanks}));
  EXPECT_FALSE(dos::file_exists(path("w001.bmp")));
  std::string movie = read("m.mix");
  ASSERT_GE(movie.size(), 2048u);
  EXPECT_EQ(movie[54], 3);
  EXPECT_EQ(movie.substr(52, 2), movie.substr(56, 2));
  EXPECT_EQ(movie[58], 3);
  EXPECT_EQ(movie[62], 4);
}

// The movie of a small chart built by hand: each picture's 240 coded rows as a BMP file
// image, coded by COMPRESSVRL with the default table and a chroma DC step of 8 at the
// level the trace reports, each code written once per held frame, then padding, and
// the header with its index.
TEST_F(ConversionRun, MovieBytesMatchAChartBuiltByHand) {
  std::string p1 = rows24(240, 3), p2 = rows24(256, 5), p3(256 * 240, '\0');
  for (size_t i = 0; i < p3.size(); ++i) p3[i] = char((i * 7 + i / 256 * 3) & 0xFF);
  write("p001.bmp", bmp(240, 24, p1));
  write("p002.bmp", bmp(256, 24, p2));
  write("p003.bmp", bmp(240, 8, p3));
  write("t.tch", ".speed 1\n.wait 2\np[1-2]\n.wait 1\np003\n.wait -1\np001\n");
  ASSERT_EQ(load_timechart(path("t")), 1);
  frame_coder().log_enabled = true;
  EXPECT_EQ(convert_timechart(&window, "t", "m.mix", 1000, false), 1);
  frame_coder().log_enabled = false;
  // The final level and size of each picture, from the trace.
  std::vector<std::pair<int, int32_t>> final;
  std::ifstream trace(path("kelvane.log"));
  std::regex last(R"(^datarate=17066: .*-->\(([ \d]+),([ \d]+)\)$)");
  for (std::string line; std::getline(trace, line);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, last)) << line;
    final.push_back({std::stoi(m[1]), std::stoi(m[2])});
  }
  ASSERT_EQ(final.size(), 4u);

  // The 24-bit rows each picture is coded from: a 256-row one loses 8 at each end, an
  // 8-bit one goes through its palette.
  std::string p3_24;
  for (unsigned char c : p3) p3_24 += std::string{char(c), char(c), char(255 - c)};
  std::string coded_rows[] = {p1, p2.substr(8 * 768, 240 * 768), p3_24};
  uint8_t qtable[128];
  std::copy(vrl::kDefaultQTable.begin(), vrl::kDefaultQTable.end(), qtable);
  qtable[64] = 8;
  auto code_at = [&](const std::string& rows, int level) {
    std::string image = "BM" + le(184374, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(256, 4) + le(240, 4) +
                        le(1, 2) + le(24, 2) + le(0, 4) + le(184320, 4) + std::string(16, '\0') + rows;
    win::HGLOBAL bitmap = win::GlobalAlloc(win::GHND, kBitmapBlockBytes);
    win::HGLOBAL picture = win::GlobalAlloc(win::GHND, kPictureBlockBytes);
    win::HGLOBAL code = win::GlobalAlloc(win::GHND, kCodeBlockBytes);
    std::memcpy(win::GlobalLock(bitmap), image.data(), image.size());
    win::GlobalUnlock(bitmap);
    EXPECT_NE(BMP2YYUV(bitmap, picture), 0);
    uint8_t attr[240];
    std::memset(attr, level > 15 ? 15 : level, sizeof attr);
    int32_t n = COMPRESSVRL(picture, code, 240, qtable, attr);
    std::string out(static_cast<const char*>(win::GlobalLock(code)), size_t(n > 0 ? n : 0));
    win::GlobalUnlock(code);
    for (win::HGLOBAL h : {bitmap, picture, code}) win::GlobalFree(h);
    return out;
  };
  std::string codes[3];
  for (int i = 0; i < 3; ++i) {
    codes[i] = code_at(coded_rows[i], final[size_t(i)].first);
    ASSERT_EQ(int32_t(codes[i].size()), final[size_t(i)].second) << i;
  }
  std::string data = codes[0] + codes[0] + codes[1] + codes[1] + codes[2];
  uint32_t sectors = uint32_t((data.size() + 2047) / 2048), pad = sectors * 2048 - uint32_t(data.size());
  auto entry = [](size_t size, int type) { return le(uint32_t(size), 2) + char(type) + '\0'; };
  std::string header = "MIX" + std::string(34, '\0') + char(15) + char(60) + '\0' + le(1, 4) + le(sectors, 4) +
                       le(0, 4) + entry(codes[0].size(), 3) + entry(codes[0].size(), 3) + entry(codes[1].size(), 3) +
                       entry(codes[1].size(), 3) + entry(codes[2].size(), 3) + entry(pad, 4) + entry(0, 5);
  header.resize(2048, '\0');
  std::string movie = read("m.mix");
  ASSERT_EQ(movie.size(), header.size() + data.size() + pad);
  EXPECT_EQ(movie.substr(0, 2048), header);
  EXPECT_TRUE(movie.substr(2048, data.size()) == data);
  EXPECT_EQ(movie.substr(2048 + data.size()), std::string(pad, '\0'));

  // The same picture stored top-down is coded from the same rows.
  std::string top_down;
  for (int y = 239; y >= 0; --y) top_down += p1.substr(768 * size_t(y), 768);
  std::string file = bmp(240, 24, top_down);
  file.replace(22, 4, le(uint32_t(-240), 4));
  write("q001.bmp", file);
  write("t.tch", "q001\n");
  ASSERT_EQ(load_timechart(path("t")), 1);
  ASSERT_EQ(convert_timechart(&window, "t", "m.mix", 1000, false), 1);
  movie = read("m.mix");
  uint16_t size = uint16_t(uint8_t(movie[52]) | uint8_t(movie[53]) << 8);
  EXPECT_TRUE(movie.substr(2048, size) == code_at(p1, frame_coder().quant_level));
}

}  // namespace
}  // namespace movieconv
