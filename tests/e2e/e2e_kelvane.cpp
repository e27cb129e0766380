// kelvane in batch mode: timecharts of BMP pictures into MIX movies, the exit status and
// what is left on disk for every way a run ends, the data-rate trace, wait mode, the
// picture format from -X and the INI file, and a movie played by drommel.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <regex>
#include <thread>

#include "board_fixture.h"

// POSIX leaves this declaration to the program. It stands outside the unnamed namespace because it
// must name the C library's own variable, which start() hands to the child.
extern char** environ;

namespace {

// A 24-bit BMP file of w x h pixels: a pattern of the seed, noise when `noise`.
std::string bmp(int w, int h, uint32_t seed, bool noise = false) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 10 needs 30 bytes and takes 32. The
  // padding stays zero from the fill below.
  size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
  std::string px(stride * size_t(h), '\0');
  uint32_t s = seed * 2654435761u + 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1103515245u + 12345u;
      char* p = &px[size_t(y) * stride + size_t(x) * 3];
      // Each channel follows its own pattern and the cast keeps the low byte, so pictures with
      // different seeds differ even without noise.
      p[0] = char(noise ? (s >> 16) : (x + seed * 11));
      p[1] = char(noise ? (s >> 8) : (y * 2));
      p[2] = char(noise ? (s >> 24) : ((x ^ y) + seed));
    }
  auto le = [](uint32_t v, int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += char(v >> (8 * i));
    return b;
  };
  std::string hdr = "BM" + le(uint32_t(54 + px.size()), 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(uint32_t(w), 4) +
                    le(uint32_t(h), 4) + le(1, 2) + le(24, 2) + le(0, 4) + le(uint32_t(px.size()), 4) +
                    std::string(16, '\0');
  return hdr + px;
}

// Reads a little-endian number; the caller makes sure that four bytes are there. The uint8_t casts
// stop bytes from 0x80 up from being extended with their sign, and the top byte is widened before
// its shift so that it cannot run into the sign bit of an int.
uint32_t u32_at(const std::string& f, size_t at) {
  return uint8_t(f[at]) | uint8_t(f[at + 1]) << 8 | uint8_t(f[at + 2]) << 16 | uint32_t(uint8_t(f[at + 3])) << 24;
}

struct Movie {
  uint32_t header_sectors = 0, data_sectors = 0;
  std::vector<std::pair<uint16_t, uint8_t>> entries;  // size, type
  // Only entries of type 3 are frames. The list also holds the closing entries of types 4 and 5,
  // so its length is greater than the frame count.
  int frames() const {
    int n = 0;
    for (auto& e : entries) n += e.second == 3;
    return n;
  }
};

// A file that is too short or lacks the MIX tag gives an empty Movie, so the caller's frame count
// fails rather than the parser. The checked 2048 bytes also cover the fixed fields read here.
Movie parse(const std::string& f) {
  Movie m;
  if (f.size() < 2048 || f.compare(0, 4, std::string("MIX\0", 4)) != 0) return m;
  m.header_sectors = u32_at(f, 40);
  m.data_sectors = u32_at(f, 44);
  // The table starts at byte 52 with four bytes per entry. It ends with the first entry of type 5,
  // which is kept, or at the end of the file if there is none.
  for (size_t at = 52; at + 4 <= f.size(); at += 4) {
    m.entries.push_back({uint16_t(uint8_t(f[at]) | uint8_t(f[at + 1]) << 8), uint8_t(f[at + 2])});
    if (f[at + 2] == 5) break;
  }
  return m;
}

class Kelvane : public e2e::Scratch {
 protected:
  void pictures(const std::string& stem, int n, int w = 256, int h = 240) {
    for (int i = 1; i <= n; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "%s%03d.bmp", stem.c_str(), i);
      // The number is the seed, so no two pictures of a set are the same.
      e2e::write_file(path(name), bmp(w, h, uint32_t(i)));
    }
  }
  e2e::RunResult kelvane(const std::vector<std::string>& args) { return e2e::run(dir, "kelvane", args); }
  // Starts kelvane in the scratch folder without waiting; its process id.
  pid_t start(const std::vector<std::string>& args) {
    // exec replaces the shell with kelvane, so the returned process id is the program's own:
    // SIGTERM reaches it directly and waitpid yields its status. Arguments are put in single
    // quotes and must not contain any.
    std::string cmd = "cd '" + dir + "' && exec '" KX_BIN_DIR "/kelvane'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " </dev/null >'" + dir + "/.out' 2>'" + dir + "/.err'";
    pid_t pid;
    const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
    EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    return pid;
  }
  int finish(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    // A run killed by a signal gives -1, which keeps it apart from a program that handles the
    // signal and exits with a status of its own.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    std::istringstream in(e2e::read_file(path("kelvane.log")));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

TEST_F(Kelvane, ConvertsHeldPicturesIntoAMovie) {
  pictures("pic", 3);
  e2e::write_file(path("t.tch"), ".timechart\n.wait 2\npic[1-3]\n.endchart\n");
  auto r = kelvane({"t.tch", "-Oout.mix"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string f = e2e::read_file(path("out.mix"));
  Movie m = parse(f);
  ASSERT_EQ(m.frames(), 6);
  EXPECT_EQ(m.header_sectors, 1u);
  EXPECT_EQ(f.size(), 2048u * (m.header_sectors + m.data_sectors));
  EXPECT_EQ(f[38], 30);
  // With .wait 2 each picture fills two neighbouring frames, and both entries must have the same
  // size and type.
  for (int i = 0; i < 6; i += 2) EXPECT_EQ(m.entries[size_t(i)], m.entries[size_t(i + 1)]);
  uint32_t total = 0;
  for (int i = 0; i < 6; ++i) total += m.entries[size_t(i)].first;
  // Entry 6 accounts for the filler after the last frame. If the frames took 5000 bytes in three
  // sectors, its size would be 6144 - 5000 = 1144.
  EXPECT_EQ(m.entries[6], std::make_pair(uint16_t(m.data_sectors * 2048 - total), uint8_t(4)));
  EXPECT_EQ(m.entries[7].second, 5);
  EXPECT_FALSE(e2e::exists(path("kelvane.log")));  // no -L, no missing picture
}

TEST_F(Kelvane, DataRateTraceShowsBudgetAndSearches) {
  struct Case {
    std::string chart;
    std::vector<std::string> options;
    long budget;
  } cases[] = {
      {".speed 2\npic001\n", {}, 34133},       {".speed 1\npic001\n", {}, 17066},
      {"pic001\n", {"-T0"}, 17476},            {"pic001\n", {"/t1500"}, 51200},
      {"pic001\n", {"-T5000"}, 65500},         {"pic001\n", {"-T32767"}, 65500},
  };
  pictures("pic", 1);
  for (const Case& c : cases) {
    ::unlink(path("kelvane.log").c_str());
    e2e::write_file(path("t.tch"), c.chart);
    std::vector<std::string> args = {"t", "-L", "-Om.mix"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto r = kelvane(args);
    ASSERT_EQ(r.code, 0) << r.err;
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    char head[32];
    std::snprintf(head, sizeof head, "datarate=%5ld: ( 9,", c.budget);
    EXPECT_EQ(lines[0].rfind(head, 0), 0u) << lines[0];
  }
  // Noise at a small budget climbs from level 9; the last try is the frame.
  e2e::write_file(path("noise001.bmp"), bmp(256, 240, 5, true));
  e2e::write_file(path("n.tch"), "noise001\nnoise001\n");
  ::unlink(path("kelvane.log").c_str());
  auto r = kelvane({"n", "-L", "-T100", "-Om.mix"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 2u);
  std::regex line(R"(datarate= 3413: (\( ?\d+, *\d+\),)+-->\( ?(\d+), *(\d+)\))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, line)) << lines[0];
  EXPECT_EQ(lines[0].rfind("datarate= 3413: ( 9,", 0), 0u);
  int level = std::stoi(m[2]);
  EXPECT_GT(level, 9);
  EXPECT_NE(lines[0].find("(" + std::string(level < 10 ? " " : "") + std::to_string(level) + ","), std::string::npos);
  // The next picture starts one level below.
  char next[32];
  std::snprintf(next, sizeof next, "datarate= 3413: (%2d,", level - 1);
  EXPECT_EQ(lines[1].rfind(next, 0), 0u) << lines[1];
}

TEST_F(Kelvane, FailedRunsEndWithStatus1AndSayWhy) {
  pictures("pic", 2);
  e2e::write_file(path("big001.bmp"), bmp(320, 240, 1));
  struct Case {
    std::string chart;
    std::vector<std::string> args;
    std::string err;
    bool movie;  // a movie file is left
    int frames;
  } cases[] = {
      {"pic001\nbig001\npic002\n", {"t", "-Om.mix"}, "Kelvane: Size != (256,240): コンバートに失敗しました。\n", true, 1},
      {"pic001\n", {"t", "-Ono/such/dir/m.mix"},
       "Kelvane: no/such/dir/m.mix: No such file or directory: コンバートに失敗しました。\n", false, 0},
      {"pic001\n", {"t", "-O"}, "Kelvane: コンバートに失敗しました。\n", false, 0},
      {".rep 16000\npic001\n.endrep\n", {"t", "-Om.mix"}, "Kelvane: Frames > 15857: コンバートに失敗しました。\n", false, 0},
      {"pic001\nbad001\n", {"t", "-Om.mix", "-R"},
       "Kelvane: ビットマップファイル(bad001.BMP)を開けません (ファイルが途中で終わっています)\n"
       "Kelvane: OpenDIB: コンバートに失敗しました。\n",
       true, 1},
  };
  e2e::write_file(path("bad001.bmp"), "BM not a bitmap");
  for (const Case& c : cases) {
    ::unlink(path("m.mix").c_str());
    e2e::write_file(path("t.tch"), c.chart);
    auto r = kelvane(c.args);
    EXPECT_EQ(r.code, 1) << c.chart;
    EXPECT_EQ(r.err, c.err) << c.chart;
    EXPECT_EQ(e2e::exists(path("m.mix")), c.movie) << c.chart;
    if (c.movie) {
      EXPECT_EQ(parse(e2e::read_file(path("m.mix"))).frames(), c.frames);
    }
  }
  // The failing picture of a wait-mode run is kept; the one coded before it is removed.
  EXPECT_TRUE(e2e::exists(path("bad001.bmp")));
  EXPECT_FALSE(e2e::exists(path("pic001.bmp")));
}

// A 256 x 240 picture of 16 colours (their samples multiples of 17, so that a PPM of
// maximum 15 holds them exactly) as ordinary tools write it.
struct SixteenColours {
  static int index(int x, int y) { return x / 64 + 4 * (y / 60); }
  static std::array<uint8_t, 3> rgb(int i) {
    return {uint8_t(17 * i), uint8_t(17 * (15 - i)), uint8_t(17 * (i * 7 % 16))};
  }
  static std::string le(uint32_t v, int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += char(v >> (8 * i));
    return b;
  }
  // A BMP of `bits` per pixel (24, 8 or 4; 32 and others give 24-bit rows under that
  // depth), an info header of `info_size` bytes, `gap` bytes before the pixels.
  static std::string bmp(uint32_t info_size, int bits, bool top_down, uint32_t compression = 0, size_t gap = 0) {
    const int row_bits = bits == 8 || bits == 4 ? bits : 24;
    const size_t stride = (256 * size_t(row_bits) / 8 + 3) / 4 * 4;
    std::string px(stride * 240, '\0');
    for (int y = 0; y < 240; ++y) {
      char* row = &px[stride * size_t(top_down ? y : 239 - y)];
      for (int x = 0; x < 256; ++x) {
        const int i = index(x, y);
        if (row_bits == 24) {
          auto c = rgb(i);
          row[3 * x] = char(c[2]), row[3 * x + 1] = char(c[1]), row[3 * x + 2] = char(c[0]);
        } else if (row_bits == 8) {
          row[x] = char(i);
        } else {
          row[x / 2] = char(row[x / 2] | (x % 2 ? i : i << 4));
        }
      }
    }
    const uint32_t colours = row_bits == 24 ? 0 : 16;
    std::string table;
    for (uint32_t i = 0; i < colours; ++i) {
      auto c = rgb(int(i));
      table += std::string{char(c[2]), char(c[1]), char(c[0]), '\0'};
    }
    std::string info = le(info_size, 4) + le(256, 4) + le(top_down ? uint32_t(-240) : 240u, 4) + le(1, 2) +
                       le(uint32_t(bits), 2) + le(compression, 4) + le(uint32_t(px.size()), 4) +
                       std::string(8, '\0') + le(colours, 4) + le(0, 4);
    info.resize(info_size >= 40 ? info_size : 40, '\0');
    const uint32_t offset = uint32_t(14 + info.size() + table.size() + gap);
    return "BM" + le(uint32_t(offset + px.size()), 4) + le(0, 4) + le(offset, 4) + info + table +
           std::string(gap, '\x5A') + px;
  }
  // A P6 picture under `header` whose samples are scaled to `max` (two bytes above 255).
  static std::string ppm(const std::string& header, uint32_t max) {
    std::string out = header;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 256; ++x)
        for (uint8_t v : rgb(index(x, y))) {
          const uint32_t sample = v * max / 255;
          if (max > 255) out += char(sample >> 8);
          out += char(sample);
        }
    return out;
  }
};

// kelvane loads the pictures that ordinary tools write (longer BMP info headers with the
// pixels where bfOffBits says, top-down indexed bitmaps, PPMs of any maximum, a comment
// right after the maximum) exactly as the plain 24-bit bitmap: the same movie. pictool
// info takes what kelvane takes, and both name why they refuse the rest.
TEST_F(Kelvane, PicturesOfOrdinaryToolsLoadAsPictoolInfoSays) {
  using P = SixteenColours;
  e2e::write_file(path("plain.bmp"), P::bmp(40, 24, false));
  e2e::write_file(path("t.tch"), "plain\n");
  ASSERT_EQ(kelvane({"t", "-Oplain.mix"}).code, 0);
  const std::string plain_movie = e2e::read_file(path("plain.mix"));
  ASSERT_EQ(parse(plain_movie).frames(), 1);
  struct Case {
    std::string entry;  // in the chart: a BMP without its extension, else the file name
    std::string bytes;
    std::string why;  // empty: loaded
  };
  std::string p3 = "P3\n256 240\n255\n";
  for (int i = 0; i < 256 * 240; ++i) p3 += "1 2 3\n";
  const Case cases[] = {
      {"vfive", P::bmp(124, 24, false, 0, 20), ""},
      {"vfour", P::bmp(108, 8, true), ""},
      {"topfour", P::bmp(40, 4, true), ""},
      {"deep.ppm", P::ppm("P6\n256 240\n65535\n", 65535), ""},
      {"max15.ppm", P::ppm("P6 256 240 15\n", 15), ""},
      {"comment.ppm", P::ppm("P6\n256 240\n255#made by hand\n", 255), ""},
      {"bits32", P::bmp(124, 32, false), "32 ビット/画素には対応していません"},
      {"rleeight", P::bmp(40, 8, false, 1), "圧縮方式 1 の BMP には対応していません"},
      {"corehead", P::bmp(12, 24, false), "BMP の情報ヘッダが 12 バイトです、40 バイト以上が必要です"},
      {"p3.ppm", p3, "Netpbm の P3 形式には対応していません、読めるのは P6 の PPM だけです"},
      {"max0.ppm", P::ppm("P6 256 240 0\n", 1), "PPM の最大値 0 は 1..65535 の外です"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const bool bmp_file = c.entry.find('.') == std::string::npos;
    const std::string file = c.entry + (bmp_file ? ".bmp" : "");
    e2e::write_file(path(file), c.bytes);
    e2e::write_file(path("t.tch"), c.entry + "\n");
    ::unlink(path("m.mix").c_str());
    auto r = kelvane({"t", "-Om.mix"});
    auto info = e2e::run(dir, "pictool", {"info", file});
    if (c.why.empty()) {
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_TRUE(e2e::read_file(path("m.mix")) == plain_movie);
      EXPECT_EQ(info.code, 0) << info.err;
    } else {
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.err, "Kelvane: ビットマップファイル(" + c.entry + (bmp_file ? ".BMP" : "") + ")を開けません (" +
                           c.why + ")\nKelvane: OpenDIB: コンバートに失敗しました。\n");
      EXPECT_EQ(info.code, 1);
      EXPECT_EQ(info.err, file + " を画像として読めません (" + c.why + ")\n");
    }
  }
}

// A movie the system stops writing half-way (here the file size limit) names the movie
// and the system's reason, and nothing is left behind.
TEST_F(Kelvane, AMovieThatCannotBeWrittenNamesItAndTheReason) {
  for (int i = 1; i <= 8; ++i) e2e::write_file(path("n00" + std::to_string(i) + ".bmp"), bmp(256, 240, uint32_t(i), true));
  e2e::write_file(path("t.tch"), "n[1-8]\n");
  auto r = e2e::run(dir, "kelvane", {"t", "-Om.mix"}, "ulimit -f 100; trap '' XFSZ;");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Kelvane: m.mix: " + std::string(std::strerror(EFBIG)) + ": コンバートに失敗しました。\n");
  EXPECT_FALSE(e2e::exists(path("m.mix")));
  EXPECT_NE(std::system(("ls -a '" + dir + "' | grep -q kx3d-out").c_str()), 0);
}

// Names are as long as the system takes: a chart named by an absolute path of over 300
// characters, in a folder of over 255, whose picture file names are over 127 characters.
TEST_F(Kelvane, LongNamesConvert) {
  const std::string folder = path(std::string(150, 'a') + "/" + std::string(150, 'b'));
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  const std::string stem = std::string(130, 'p');
  for (int i = 1; i <= 2; ++i) e2e::write_file(folder + "/" + stem + "00" + std::to_string(i) + ".bmp", bmp(256, 240, uint32_t(i)));
  e2e::write_file(folder + "/t.tch", stem + "[1-2]\n");
  auto r = kelvane({folder + "/t.tch", "-Om.mix"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(parse(e2e::read_file(path("m.mix"))).frames(), 2);
}

// A batch run that is asked for what it cannot do ends with status 1, says why and makes
// no movie: refused arguments (also after a good chart name), no chart at all, a chart
// refused by its reader or yielding no frame.
TEST_F(Kelvane, RefusedBatchRunsMakeNoMovie) {
  pictures("pic", 1);
  const std::string long_name = std::string(4000, 'd') + "/" + std::string(200, 'c');
  std::string many;
  for (int i = 0; i < 257; ++i) many += "pic001\n";
  const std::string unreadable = "Kelvane: tの読み込みに失敗しました。\n";
  struct Case {
    std::string chart;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"pic001\n", {long_name, "-Om.mix"}, "名前が長すぎます: " + long_name + "\n"},
      {"pic001\n", {"t", long_name, "-Om.mix"}, "名前が長すぎます: " + long_name + "\n"},
      {"pic001\n", {"t", "-Om.mix", "-X0123456789abcdef"}, "画像形式の拡張子が長すぎます: 0123456789abcdef\n"},
      {"pic001\n", {"-Om.mix"}, "タイムチャートが指定されていません\n"},
      {"pic001\n", {"@missing", "-Om.mix"}, "警告：レスポンスファイル missing が開けません。\nタイムチャートが指定されていません\n"},
      {"pic001\n", {"t", "-Om.mix", "-Tabc"}, "データレートの値が正しくありません(0..32767): -Tabc\n"},
      {"pic001\n", {"t", "-Om.mix", "-T99999"}, "データレートの値が正しくありません(0..32767): -T99999\n"},
      {"pic001\n", {"t", "-Om.mix", "/t-1"}, "データレートの値が正しくありません(0..32767): /t-1\n"},
      {"pic001\n", {"t", "-Om.mix", "-T"}, "データレートの値が正しくありません(0..32767): -T\n"},
      {"pic001\n", {"t", "-Om.mix", "-T66536"}, "データレートの値が正しくありません(0..32767): -T66536\n"},
      {std::string(300, 'p') + "/" + std::string(4000, 'q') + "\n", {"t", "-Om.mix"}, ""},
      {many, {"t", "-Om.mix"}, "タイムチャートの項目が多すぎます(256 個まで)\n" + unreadable},
      {".rep 40000\npic001\n.endrep\n", {"t", "-Om.mix"}, "数値が範囲外です(-32768..32767): .rep 40000\n" + unreadable},
      {".wait 70000\npic001\n", {"t", "-Om.mix"}, "数値が範囲外です(-32768..32767): .wait 70000\n" + unreadable},
      {".speed 99999\npic001\n", {"t", "-Om.mix"}, "数値が範囲外です(-32768..32767): .speed 99999\n" + unreadable},
      {"", {"t", "-Om.mix"}, "Kelvane: Frames == 0: コンバートに失敗しました。\n"},
      {".v1 voice.voc\n", {"t", "-Om.mix"}, "Kelvane: Frames == 0: コンバートに失敗しました。\n"},
      {"/* pic001\n", {"t", "-Om.mix"}, "Kelvane: Frames == 0: コンバートに失敗しました。\n"},
      {"pic[1-\n", {"t", "-Om.mix"}, "Kelvane: Frames == 0: コンバートに失敗しました。\n"},
  };
  for (const Case& c : cases) {
    e2e::write_file(path("t.tch"), c.chart);
    auto r = kelvane(c.args);
    const std::string what = c.chart.substr(0, 20) + " " + c.args.back().substr(0, 20);
    EXPECT_EQ(r.code, 1) << what;
    if (c.err.empty()) {
      EXPECT_EQ(r.err.rfind("名前が長すぎます: " + c.chart.substr(0, 300) + "/", 0), 0u) << r.err.substr(0, 80);
      EXPECT_NE(r.err.find(unreadable), std::string::npos);
    } else {
      EXPECT_EQ(r.err, c.err) << what;
    }
    EXPECT_FALSE(e2e::exists(path("m.mix"))) << what;
  }
}

TEST_F(Kelvane, MissingPicturesAreCheckedBeforeAnyMovie) {
  pictures("pic", 1);
  std::string chart = ".rep 3\nmissing\n.endrep\npic001\n";
  // The chart asks for 3 + 17 = 20 missing pictures. kelvane.log lists all of them, but only 16
  // messages reach the error output.
  for (int i = 1; i <= 17; ++i) chart += "gone" + std::to_string(i) + "\n";
  e2e::write_file(path("t.tch"), chart);
  auto r = kelvane({"t", "-Om.mix"});
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(e2e::exists(path("m.mix")));
  size_t boxes = 0;
  // Stepping one past each match makes the next search find the following message and not the same
  // one again.
  for (size_t at = 0; (at = r.err.find("Kelvane: ", at)) != std::string::npos; ++at) ++boxes;
  EXPECT_EQ(boxes, 16u);
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "ビットマップファイル(missing.BMP)を開けません");
  EXPECT_EQ(lines[2], lines[0]);  // the repeated picture counts every time
  EXPECT_EQ(lines[19], "ビットマップファイル(gone17.BMP)を開けません");
}

TEST_F(Kelvane, UnreadableTimechartAndRunsWithoutBatch) {
  auto r = kelvane({"none", "-Om.mix"});
  EXPECT_EQ(r.code, 1);
  // The chart name was given without an extension, and the message shows the one that was added.
  EXPECT_EQ(r.out, "cannot open none.TCH\n");
  EXPECT_EQ(r.err, "Kelvane: noneの読み込みに失敗しました。\n");
  EXPECT_FALSE(e2e::exists(path("m.mix")));
  // Headless without -O: the chart is read at the first idle call and the program ends.
  EXPECT_EQ(kelvane({"none"}).code, 1);
  pictures("pic", 1);
  e2e::write_file(path("t.tch"), "pic001\n");
  r = kelvane({"t"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  // Response files; the last chart name counts; wildcards add nothing.
  e2e::write_file(path("args"), "none\nt -Oviaresp.mix *.tch\n");
  r = kelvane({"@args"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(parse(e2e::read_file(path("viaresp.mix"))).frames(), 1);
}

TEST_F(Kelvane, WaitModeTakesPicturesAsTheyAppearAndDeletesThem) {
  // Three pictures for two frames each make the 6 frames expected below. z001 stands under .wait
  // -1 and adds no frame, yet it is still waited for and deleted.
  e2e::write_file(path("t.tch"), ".wait 2\nw[1-3]\n.wait -1\nz001\n");
  pid_t pid = start({"t", "-Om.mix", "-R"});
  // The pause lets kelvane start and find nothing, so the pictures really do arrive while it
  // waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Written while held open: taken only once released.
  {
    std::ofstream held(path("w001.bmp"), std::ios::binary);
    // 100 bytes hold the whole header but only a little of the pixel data. Flushing puts them on
    // disk while the file is still open, so a picture taken too early would be incomplete. The
    // file is closed at the end of this block.
    held << bmp(256, 240, 1).substr(0, 100);
    held.flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(e2e::exists(path("w001.bmp")));
    held << bmp(256, 240, 1).substr(100);
  }
  e2e::write_file(path("w002.bmp"), bmp(256, 240, 2));
  // This picture is 256 lines high, not 240, and is accepted as well.
  e2e::write_file(path("W003.BMP"), bmp(256, 256, 3));  // found without regard to case
  e2e::write_file(path("z001.bmp"), bmp(256, 240, 4));
  ASSERT_EQ(finish(pid), 0) << e2e::read_file(path(".err"));
  EXPECT_EQ(parse(e2e::read_file(path("m.mix"))).frames(), 6);
  for (const char* f : {"w001.bmp", "w002.bmp", "W003.BMP", "z001.bmp"}) EXPECT_FALSE(e2e::exists(path(f))) << f;
}

// In wait mode a picture the chart uses twice is deleted after its last use only, and a
// picture that is already there but still held open by its writer is awaited too.
TEST_F(Kelvane, WaitModeDeletesAfterTheLastUseAndAwaitsAHeldPicture) {
  pictures("w", 2);
  e2e::write_file(path("t.tch"), "w001\nw002\nw001\n");
  auto r = e2e::run(dir, "kelvane", {"t", "-Om.mix", "-R"}, "timeout 30");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(parse(e2e::read_file(path("m.mix"))).frames(), 3);
  EXPECT_FALSE(e2e::exists(path("w001.bmp")));
  EXPECT_FALSE(e2e::exists(path("w002.bmp")));

  e2e::write_file(path("t.tch"), "h001\n");
  const std::string picture = bmp(256, 240, 1);
  // Held by this process alone (not inherited by kelvane).
  int held = ::open(path("h001.bmp").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::write(held, picture.data(), 20000), 20000);
  pid_t pid = start({"t", "-Om.mix", "-R"});
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_TRUE(e2e::exists(path("h001.bmp"))) << "taken while its writer still holds it";
  ASSERT_EQ(::write(held, picture.data() + 20000, picture.size() - 20000), ssize_t(picture.size() - 20000));
  ::close(held);
  ASSERT_EQ(finish(pid), 0) << e2e::read_file(path(".err"));
  EXPECT_EQ(parse(e2e::read_file(path("m.mix"))).frames(), 1);
  EXPECT_FALSE(e2e::exists(path("h001.bmp")));
}

// SIGTERM, SIGINT, SIGHUP (the terminal closed) and SIGQUIT act as closing the window:
// the run stops, the movie is completed with the frames written so far and no
// temporary file is left.
TEST_F(Kelvane, ClosingStopsAWaitingRunWithItsMovieComplete) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    pictures("pic", 1);
    e2e::write_file(path("t.tch"), "pic001\nlater\n");
    ::unlink(path("m.mix").c_str());
    pid_t pid = start({"t", "-Om.mix", "-R"});
    for (int i = 0; i < 500 && e2e::exists(path("pic001.bmp")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, sig);
    EXPECT_EQ(finish(pid), 1) << sig;
    EXPECT_EQ(e2e::read_file(path(".err")), "") << sig;
    Movie m = parse(e2e::read_file(path("m.mix")));
    EXPECT_EQ(m.frames(), 1) << sig;
    EXPECT_EQ(m.entries.size(), 3u) << sig;
    EXPECT_EQ(std::system(("ls -a '" + dir + "' | grep -q kx3d-out").c_str()) == 0, false) << sig;
  }
}

TEST_F(Kelvane, PictureFormatFromTheIniFileAndX) {
  // A copy of the program, so that its INI file lies in the scratch folder.
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "/prog' && cp '" KX_BIN_DIR "/kelvane' '" + dir + "/prog/'").c_str()), 0);
  auto run_copy = [&](const std::vector<std::string>& args) {
    std::string cmd = "cd '" + dir + "' && '" + dir + "/prog/kelvane'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " </dev/null >/dev/null 2>'" + dir + "/.err'";
    int st = std::system(cmd.c_str());
    return std::make_pair(WIFEXITED(st) ? WEXITSTATUS(st) : -1, e2e::read_file(dir + "/.err"));
  };
  e2e::write_file(path("t.tch"), "pic001\n");
  auto missing = [&](const std::string& ext) { return "Kelvane: ビットマップファイル(pic001." + ext + ")を開けません\n"; };
  EXPECT_EQ(run_copy({"t", "-Om.mix"}).second, missing("BMP"));  // no INI file: BMP
  e2e::write_file(path("prog/KELVANE.ini"), "[kelvane]\nPictureFormat=rgb\n");
  EXPECT_EQ(run_copy({"t", "-Om.mix"}).second, missing("rgb"));
  EXPECT_EQ(run_copy({"t", "-Om.mix", "/x.ppm"}).second, missing("ppm"));
  EXPECT_EQ(run_copy({"t", "-Om.mix", "-X.ppm"}).second, missing("ppm"));
  EXPECT_EQ(e2e::read_file(path("prog/KELVANE.ini")), "[kelvane]\nPictureFormat=rgb\n");  // not saved
  // The INI file's value loses one leading "." as -X's does.
  e2e::write_file(path("prog/KELVANE.ini"), "[kelvane]\nPictureFormat=.ppm\n");
  EXPECT_EQ(run_copy({"t", "-Om.mix"}).second, missing("ppm"));
}

class KelvaneOnTheBoard : public e2e::BoardTest {};

TEST_F(KelvaneOnTheBoard, DrommelPlaysEveryFrame) {
  std::string chart = ".wait 2\n";
  for (int i = 1; i <= 6; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%03d.bmp", i);
    // The heights alternate between 240 and 256 lines and the third picture is noise, so the
    // player meets both sizes as well as frames that compress badly.
    e2e::write_file(path(name), bmp(256, i % 2 ? 240 : 256, uint32_t(i), i == 3));
  }
  e2e::write_file(path("t.tch"), chart + "p[1-6]\n");
  auto k = e2e::run(dir, "kelvane", {"t", "-Om.mix"});
  ASSERT_EQ(k.code, 0) << k.err;
  auto r = tool("drommel", {"m.mix"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  auto done = events({"PROG WENTHAR done"});
  ASSERT_EQ(done.size(), 1u);
  // Six pictures held for two frames each make 12. The comparison stops after failures=0, so the
  // late count and the end state that follow are left open.
  EXPECT_EQ(done[0].rfind("PROG WENTHAR done tracks=1 frames=12 failures=0", 0), 0u) << done[0];
}

}  // namespace
