// Reading 256 x 240 pictures of each format to a TDib (load_picture_dib), side by side
// with stb_image reading the same BMP and PPM files, in one run.
//
// The formats: a 24-bit BMP named .bmp (the bitmap class's reader), the same file under
// another name (the BMP handler), PPM, raw RGB with its side file, both PIC layouts, the
// 32-bit-pixel format and X68000 PIC. stb_image loads the BMP and PPM files to RGB. A
// format whose handler cannot read its file is reported as skipped. stb_image is Debian's
// shared build (libstb-dev).
// The run is pinned to one processor (KX_BENCH_CPU, else the last one allowed) and the
// repetitions are interleaved in random order; the closing table gives the median time
// per picture of each reader and the ratio stb_image / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <stb_image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "picture/load_dib.h"
#include "picture/picture.h"

namespace {

constexpr int kWidth = 256, kHeight = 240;

struct Rgb {
  uint8_t r, g, b;
};

uint32_t next_random(uint32_t& s) {
  s = s * 1103515245u + 12345u;
  return s >> 16;
}

uint8_t clamp255(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : int(v)); }

// Smooth shading with flat areas and a little grain, like a rendered scene.
std::vector<Rgb> make_scene() {
  std::vector<Rgb> p;
  uint32_t s = 7;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      double fx = x / 256.0, fy = y / 240.0;
      if (fy < 0.3) {
        p.push_back({40, 90, 200});  // flat sky
        continue;
      }
      double shade = 110 + 70 * std::sin(fx * 9 + fy * 5) * std::cos(fy * 11);
      double grain = double(next_random(s) % 5) - 2;
      p.push_back({clamp255(shade * 0.6 + grain), clamp255(shade + grain), clamp255(shade * 0.4)});
    }
  return p;
}

void put_le(std::string& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b += char(v >> (8 * i));
}

std::string bmp_bytes(const std::vector<Rgb>& p) {
  std::string b = "BM";
  put_le(b, 54 + 768 * kHeight, 4);
  put_le(b, 0, 4);
  put_le(b, 54, 4);
  for (uint32_t v : {40u, uint32_t(kWidth), uint32_t(kHeight)}) put_le(b, v, 4);
  put_le(b, 1, 2);
  put_le(b, 24, 2);
  for (uint32_t v : {0u, 768u * kHeight, 3937u, 3937u, 0u, 0u}) put_le(b, v, 4);
  for (int y = kHeight - 1; y >= 0; --y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb& c = p[size_t(y) * kWidth + size_t(x)];
      b += char(c.b);
      b += char(c.g);
      b += char(c.r);
    }
  return b;
}

std::string rgb_bytes(const std::vector<Rgb>& p) {
  std::string b;
  for (const Rgb& c : p) {
    b += char(c.r);
    b += char(c.g);
    b += char(c.b);
  }
  return b;
}

std::string fff0_bytes(const std::vector<Rgb>& p) {
  std::string b(1024, '\0');
  b[0] = b[1] = b[2] = char(0xFF);
  b[3] = char(0xF0);
  b.replace(20, 8, "010000F0");
  for (const Rgb& c : p) {
    b += char(c.r);
    b += char(c.g);
    b += char(c.b);
    b += '\0';
  }
  return b;
}

// An X68000 PIC stream of runs of new colours, without chains.
class BitWriter {
 public:
  void put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      cur_ = uint8_t(cur_ << 1 | ((value >> i) & 1));
      if (++bits_ == 8) flush();
    }
  }
  void put_length(uint32_t len) {
    int k = 0;
    while (len > (2u << (k + 1)) - 2) ++k;
    for (int i = 0; i < k; ++i) put(1, 1);
    put(0, 1);
    put(len - ((2u << k) - 1), k + 1);
  }
  std::string finish() {
    while (bits_) put(0, 1);
    return out_;
  }

 private:
  void flush() {
    out_ += char(cur_);
    cur_ = 0;
    bits_ = 0;
  }
  std::string out_;
  uint8_t cur_ = 0;
  int bits_ = 0;
};

std::string x68_bytes(const std::vector<Rgb>& p) {
  std::string head = "PIC";
  head += "bench";
  head += char(0x1A);
  head += char(0);
  BitWriter w;
  w.put(0, 16);
  w.put(15, 16);
  w.put(kWidth, 16);
  w.put(kHeight, 16);
  auto colour = [](const Rgb& c) { return uint32_t((c.g >> 3) << 10 | (c.r >> 3) << 5 | (c.b >> 3)); };
  w.put_length(1);  // no pixels of the initial colour
  for (size_t i = 0; i < p.size();) {
    size_t j = i + 1;
    while (j < p.size() && colour(p[j]) == colour(p[i])) ++j;
    w.put(0, 1);
    w.put(colour(p[i]), 15);
    w.put(0, 1);  // no chain
    w.put_length(uint32_t(j - i));
    i = j;
  }
  return head + w.finish();
}

void write_file(const std::string& path, const std::string& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) std::abort();
}

struct Fixture {
  std::string dir;
  std::map<std::string, std::string> files;  // format -> file
  std::vector<Rgb> scene;
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Pictures written through the library's own writers where a format has one.
void write_through_library(const std::vector<Rgb>& p, const std::string& name, int option) {
  picture::PictureFile* f = picture::picture_create(name.c_str(), kWidth, kHeight, option);
  if (!f) return;
  std::vector<uint32_t> row(kWidth);
  bool ok = true;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgb& c = p[size_t(y) * kWidth + size_t(x)];
      row[size_t(x)] = picture::make_pixel(c.r, c.g, c.b);
    }
    ok = picture::picture_write_row(f, row.data()) && ok;
  }
  if (!picture::picture_close(f) || !ok) std::remove(name.c_str());
}

Fixture& fixture() {
  static Fixture* f = [] {
    auto* fx = new Fixture;
    char tmpl[] = "/tmp/kx-picture-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) std::abort();
    fx->dir = tmpl;
    fx->scene = make_scene();
    const std::vector<Rgb>& scene = fx->scene;
    std::string bmp = bmp_bytes(scene);
    auto add = [&](const std::string& format, const std::string& name, const std::string& data) {
      write_file(fx->dir + "/" + name, data);
      fx->files[format] = fx->dir + "/" + name;
    };
    add("bmp", "scene.bmp", bmp);
    add("bmp_handler", "scene.dib", bmp);
    std::string ppm = "P6\n256 240\n255\n" + rgb_bytes(scene);
    add("ppm", "scene.ppm", ppm);
    add("rgb", "scene.rgb", rgb_bytes(scene));
    write_file(fx->dir + "/scene.IPR", "256 240 0 0\n");
    add("fff0", "scene.fff", fff0_bytes(scene));
    add("x68pic", "scene.x68", x68_bytes(scene));
    write_through_library(scene, fx->dir + "/scene.pic", 0);
    fx->files["pic"] = fx->dir + "/scene.pic";
    write_through_library(scene, fx->dir + "/scene25.pic", 4);
    fx->files["pic25"] = fx->dir + "/scene25.pic";
    return fx;
  }();
  return *f;
}

// Whether a format's file reads back as the scene (at 5 bits per component where the
// format holds no more), so that every case times the reading of the same picture.
bool reads_the_scene(const std::string& format) {
  std::unique_ptr<owl::TDib> dib(picture::load_picture_dib(fixture().files.at(format).c_str()));
  if (!dib || dib->Width() != kWidth || dib->Height() != kHeight) return false;
  bool five_bits = format == "pic" || format == "x68pic";
  auto level = [&](uint8_t v) { return five_bits ? uint8_t((v & 0xF8) | (v >> 5)) : v; };
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb& c = fixture().scene[size_t(y) * kWidth + size_t(x)];
      owl::RGBQUAD q = dib->PixelColor(x, y);
      if (q.rgbRed != level(c.r) || q.rgbGreen != level(c.g) || q.rgbBlue != level(c.b)) return false;
    }
  return true;
}

void BM_Ours(benchmark::State& state, std::string format) {
  const std::string& name = fixture().files.at(format);
  std::unique_ptr<owl::TDib> probe(picture::load_picture_dib(name.c_str()));
  if (!probe) {
    state.SkipWithError("not readable here");
    for (auto _ : state) {
    }
    return;
  }
  for (auto _ : state) {
    owl::TDib* dib = picture::load_picture_dib(name.c_str());
    benchmark::DoNotOptimize(dib);
    delete dib;
  }
}

void BM_Stb(benchmark::State& state, std::string format) {
  const std::string& name = fixture().files.at(format);
  for (auto _ : state) {
    int w, h, n;
    unsigned char* pixels = stbi_load(name.c_str(), &w, &h, &n, 3);
    if (!pixels) {
      state.SkipWithError("stb_image cannot read it");
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
}

}  // namespace

int main(int argc, char** argv) {
  kx_bench::initialize(argc, argv);
  const std::vector<std::string> formats = {"bmp", "bmp_handler", "ppm", "rgb", "pic", "pic25", "fff0", "x68pic"};
  const std::set<std::string> peer = {"bmp", "bmp_handler", "ppm"};
  for (const std::string& f : formats)
    if (!reads_the_scene(f)) std::fprintf(stderr, "warning: %s does not read back as the scene\n", f.c_str());
  auto add = [](const std::string& name, void (*fn)(benchmark::State&, std::string), const std::string& format) {
    kx_bench::repeat(benchmark::RegisterBenchmark(name.c_str(), fn, format));
  };
  for (const std::string& f : formats) {
    add("ours/" + f, BM_Ours, f);
    if (peer.count(f)) add("stb/" + f, BM_Stb, f);
  }
  kx_bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-12s %10s %10s %6s\n", "format", "ours", "stb_image", "ratio");
  for (const std::string& f : formats) {
    auto t = [&](const std::string& who) {
      auto it = reporter.times.find(who + "/" + f);
      return it == reporter.times.end() ? NAN : it->second;
    };
    double ours = t("ours"), stb = t("stb");
    if (peer.count(f))
      std::printf("%-12s %10.1f %10.1f %6.2f\n", f.c_str(), ours, stb, stb / ours);
    else
      std::printf("%-12s %10.1f %10s %6s\n", f.c_str(), ours, "-", "-");
  }
  std::printf("times in us per picture (medians); ratio = stb_image time / ours (above 1: ours is faster)\n");
  benchmark::Shutdown();
  return 0;
}
