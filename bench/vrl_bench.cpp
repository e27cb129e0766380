// The VRL codec against libjpeg-turbo on the same 256 x 240 pictures, in one run.
//
// VRL encode: BMP2YYUV + COMPRESSVRL from a 24-bit bitmap image, and COMPRESSVRL alone
// from the YYUV picture. VRL decode: UNCOMPRESSVRL into a YYUV picture; decode to a
// bitmap: UNCOMPRESSVRL + YYUV2BMP. JPEG: baseline 4:2:0 compress from the same
// bottom-up BGR pixels and from their planar YUV 4:2:0 (the same work as COMPRESSVRL
// alone: no colour conversion), decompress to planar YUV (the same work as the VRL
// decoder), and decompress to bottom-up BGR, at the quality whose code size is nearest
// the VRL code's.
// The pictures: three made ones and, where the package that ships it is installed, a
// photograph cut to 256 x 240 and coded at levels 0 and 1, the finest.
// The run is pinned to one processor (KX_BENCH_CPU, else the last one allowed) and the
// repetitions of all cases are interleaved in random order, so that a busy machine
// disturbs VRL and libjpeg-turbo alike; after the run a table gives the median time
// per frame of each and their ratio.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "codec/vrldll.h"
#include "platform/win/globalmem.h"

namespace {

constexpr int kWidth = 256, kHeight = 240;
constexpr size_t kBmpBytes = 54 + 768 * kHeight;
constexpr size_t kPictureBytes = 15 * 6144;
constexpr size_t kCodeBytes = 131072;

struct Rgb {
  int r, g, b;
};

uint32_t next_random(uint32_t& s) {
  s = s * 1103515245u + 12345u;
  return s >> 16;
}

int clamp255(double v) { return v < 0 ? 0 : v > 255 ? 255 : int(v); }

// Smooth shading, soft edges and a little grain, like a rendered or filmed scene.
Rgb photo_pixel(int x, int y, uint32_t& s) {
  double fx = x / 256.0, fy = y / 240.0;
  double sky = 200 - 120 * fy;
  double hill = std::sin(fx * 6.0 + 1.3) * 0.12 + 0.55;
  double grain = double(next_random(s) % 9) - 4;
  if (fy > hill) {
    double shade = 90 + 60 * std::sin(fx * 20 + fy * 7) * std::cos(fy * 13);
    return {clamp255(shade * 0.6 + grain), clamp255(shade + 20 + grain), clamp255(shade * 0.4 + grain)};
  }
  double sun = 255 * std::exp(-((fx - 0.7) * (fx - 0.7) + (fy - 0.2) * (fy - 0.2)) * 60);
  return {clamp255(sky * 0.5 + sun + grain), clamp255(sky * 0.7 + sun * 0.8 + grain), clamp255(sky + grain)};
}

// Flat areas, hard edges and thin lines, like computer graphics and titles.
Rgb cg_pixel(int x, int y, uint32_t&) {
  if ((x / 32 + y / 30) % 2 == 0 && y < 120) return {30, 60, 200};
  if (y >= 120 && y < 180) {
    bool glyph = ((x / 4) % 5 != 0) && ((y / 6) % 3 != 0) && ((x * 7 + y * 3) % 23 < 12);
    return glyph ? Rgb{250, 250, 250} : Rgb{20, 20, 20};
  }
  if ((x - 128) * (x - 128) + (y - 210) * (y - 210) < 900) return {220, 40, 40};
  return {clamp255(x), 180, clamp255(y)};
}

Rgb noise_pixel(int, int, uint32_t& s) {
  return {int(next_random(s) & 255), int(next_random(s) & 255), int(next_random(s) & 255)};
}

// A bottom-up 24-bit BMP file image; black without a pixel function.
std::vector<uint8_t> make_bmp(Rgb (*pixel)(int, int, uint32_t&)) {
  std::vector<uint8_t> b(kBmpBytes, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, uint32_t(kBmpBytes));
  put32(10, 54);
  put32(14, 40);
  put32(18, kWidth);
  put32(22, kHeight);
  b[26] = 1;
  b[28] = 24;
  put32(34, 768 * kHeight);
  uint32_t s = 12345;
  if (!pixel) return b;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      Rgb c = pixel(x, y, s);
      uint8_t* p = b.data() + 54 + 768 * size_t(kHeight - 1 - y) + 3 * size_t(x);
      p[0] = uint8_t(c.b);
      p[1] = uint8_t(c.g);
      p[2] = uint8_t(c.r);
    }
  return b;
}

// A photograph that a Debian package ships (lomiri-wallpapers-16.04, in scripts/setup).
constexpr const char* kPhotoPath = "/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg";

// The photograph reduced by the largest factor libjpeg-turbo offers that still leaves
// 256 x 240 pixels, its centre cut out as a bitmap image; empty when it cannot be read.
std::vector<uint8_t> load_photo_bmp(const char* path) {
  std::vector<uint8_t> jpeg;
  if (FILE* f = std::fopen(path, "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) jpeg.insert(jpeg.end(), buf, buf + n);
    std::fclose(f);
  }
  if (jpeg.empty()) return {};
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, sub = 0, space = 0;
  std::vector<uint8_t> out;
  if (tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &space) == 0) {
    int n = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&n);
    int sw = w, sh = h;
    for (int i = 0; i < n; ++i) {
      int fw = TJSCALED(w, factors[i]), fh = TJSCALED(h, factors[i]);
      if (fw >= kWidth && fh >= kHeight && fw * fh < sw * sh) sw = fw, sh = fh;
    }
    std::vector<uint8_t> pixels(size_t(sw) * size_t(sh) * 3);
    if (tjDecompress2(tj, jpeg.data(), jpeg.size(), pixels.data(), sw, 3 * sw, sh, TJPF_BGR, 0) == 0 &&
        sw >= kWidth && sh >= kHeight) {
      out = make_bmp(nullptr);
      int x0 = (sw - kWidth) / 2, y0 = (sh - kHeight) / 2;
      for (int y = 0; y < kHeight; ++y)
        std::memcpy(out.data() + 54 + 768 * size_t(kHeight - 1 - y),
                    pixels.data() + 3 * (size_t(y0 + y) * size_t(sw) + size_t(x0)), 768);
    }
  }
  tjDestroy(tj);
  return out;
}

class Block {
 public:
  explicit Block(size_t bytes) : h_(win::GlobalAlloc(win::GHND, uint32_t(bytes))) {}
  ~Block() { win::GlobalFree(h_); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  win::HGLOBAL handle() const { return h_; }
  void set(const std::vector<uint8_t>& data) {
    std::memcpy(win::GlobalLock(h_), data.data(), data.size());
    win::GlobalUnlock(h_);
  }

 private:
  win::HGLOBAL h_;
};

struct Picture {
  std::string name;
  int level = 0;  // VRL quantiser level of every macroblock
  std::vector<uint8_t> bmp;
  std::vector<uint8_t> yyuv;  // BMP2YYUV of bmp
  std::vector<uint8_t> yuv;   // libjpeg-turbo's planar YUV 4:2:0 of bmp
  std::vector<uint8_t> attributes;
  size_t vrl_bytes = 0;
  int jpeg_quality = 0;
  size_t jpeg_bytes = 0;
  size_t jpeg_yuv_bytes = 0;  // the same quality compressed from yuv
  std::vector<uint8_t> vrl_code;
  std::vector<uint8_t> jpeg_code;
};

// The planar YUV 4:2:0 that libjpeg-turbo's compression from BGR starts with.
std::vector<uint8_t> jpeg_yuv(const Picture& p) {
  tjhandle tj = tjInitCompress();
  std::vector<uint8_t> yuv(tjBufSizeYUV2(kWidth, 1, kHeight, TJSAMP_420));
  if (tjEncodeYUV3(tj, p.bmp.data() + 54, kWidth, 768, kHeight, TJPF_BGR, yuv.data(), 1, TJSAMP_420,
                   TJFLAG_BOTTOMUP) != 0) {
    std::fprintf(stderr, "tjEncodeYUV3: %s\n", tjGetErrorStr2(tj));
    std::exit(1);
  }
  tjDestroy(tj);
  return yuv;
}

// The size of the code libjpeg-turbo makes of p's planar YUV at a quality.
size_t jpeg_yuv_size(const Picture& p, int quality) {
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  if (tjCompressFromYUV(tj, p.yuv.data(), kWidth, 1, kHeight, TJSAMP_420, &out, &size, quality, 0) != 0) {
    std::fprintf(stderr, "tjCompressFromYUV: %s\n", tjGetErrorStr2(tj));
    std::exit(1);
  }
  tjFree(out);
  tjDestroy(tj);
  return size;
}

std::vector<uint8_t> jpeg_compress(const Picture& p, int quality) {
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj, p.bmp.data() + 54, kWidth, 768, kHeight, TJPF_BGR, &out, &size, TJSAMP_420, quality,
                  TJFLAG_BOTTOMUP | TJFLAG_NOREALLOC * 0) != 0) {
    std::fprintf(stderr, "tjCompress2: %s\n", tjGetErrorStr2(tj));
    std::exit(1);
  }
  std::vector<uint8_t> v(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return v;
}

std::vector<Picture>& pictures() {
  static std::vector<Picture> list = [] {
    INITIAL_VRL();
    std::vector<Picture> l;
    auto add = [&l](std::string name, int level, std::vector<uint8_t> bmp) {
      Picture p;
      p.name = std::move(name);
      p.level = level;
      p.bmp = std::move(bmp);
      l.push_back(std::move(p));
    };
    add("photo", 3, make_bmp(photo_pixel));
    add("cg", 3, make_bmp(cg_pixel));
    add("noise", 6, make_bmp(noise_pixel));
    std::vector<uint8_t> photo = load_photo_bmp(kPhotoPath);
    if (photo.empty())
      std::fprintf(stderr, "note: %s not found (package lomiri-wallpapers-16.04): no real photograph\n", kPhotoPath);
    else
      for (int level : {0, 1}) add("real" + std::to_string(level), level, photo);
    for (Picture& p : l) {
      p.attributes.assign(240, uint8_t(p.level));
      Block bmp(kBmpBytes), pic(kPictureBytes), code(kCodeBytes);
      bmp.set(p.bmp);
      BMP2YYUV(bmp.handle(), pic.handle());
      auto* y = static_cast<uint8_t*>(win::GlobalLock(pic.handle()));
      p.yyuv.assign(y, y + kPictureBytes);
      win::GlobalUnlock(pic.handle());
      p.yuv = jpeg_yuv(p);
      int32_t n = COMPRESSVRL(pic.handle(), code.handle(), kHeight, nullptr, p.attributes.data());
      if (n <= 0) {
        std::fprintf(stderr, "%s: VRL code does not fit at level %d\n", p.name.c_str(), p.level);
        std::exit(1);
      }
      p.vrl_bytes = size_t(n);
      auto* c = static_cast<uint8_t*>(win::GlobalLock(code.handle()));
      p.vrl_code.assign(c, c + n);
      win::GlobalUnlock(code.handle());
      long best = -1;
      for (int q = 1; q <= 100; ++q) {
        auto j = jpeg_compress(p, q);
        long diff = std::labs(long(j.size()) - long(p.vrl_bytes));
        if (best < 0 || diff < best) {
          best = diff;
          p.jpeg_quality = q;
          p.jpeg_bytes = j.size();
          p.jpeg_code = j;
        }
      }
      p.jpeg_yuv_bytes = jpeg_yuv_size(p, p.jpeg_quality);
    }
    return l;
  }();
  return list;
}

void BM_VrlEncode(benchmark::State& state, size_t index) {
  Picture& p = pictures()[index];
  Block bmp(kBmpBytes), pic(kPictureBytes), code(kCodeBytes);
  bmp.set(p.bmp);
  for (auto _ : state) {
    BMP2YYUV(bmp.handle(), pic.handle());
    int32_t n = COMPRESSVRL(pic.handle(), code.handle(), kHeight, nullptr, p.attributes.data());
    benchmark::DoNotOptimize(n);
  }
  state.counters["bytes"] = double(p.vrl_bytes);
}

void BM_VrlEncodeYyuv(benchmark::State& state, size_t index) {
  Picture& p = pictures()[index];
  Block pic(kPictureBytes), code(kCodeBytes);
  pic.set(p.yyuv);
  for (auto _ : state) {
    int32_t n = COMPRESSVRL(pic.handle(), code.handle(), kHeight, nullptr, p.attributes.data());
    benchmark::DoNotOptimize(n);
  }
  state.counters["bytes"] = double(p.vrl_bytes);
}

void BM_VrlDecode(benchmark::State& state, size_t index) {
  Picture& p = pictures()[index];
  Block code(p.vrl_code.size()), pic(kPictureBytes);
  code.set(p.vrl_code);
  for (auto _ : state) {
    int16_t r = UNCOMPRESSVRL(code.handle(), pic.handle(), kHeight);
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] = double(p.vrl_bytes);
}

void BM_VrlDecodeBmp(benchmark::State& state, size_t index) {
  Picture& p = pictures()[index];
  Block code(p.vrl_code.size()), pic(kPictureBytes), bmp(kBmpBytes);
  code.set(p.vrl_code);
  for (auto _ : state) {
    int16_t r = UNCOMPRESSVRL(code.handle(), pic.handle(), kHeight);
    r = int16_t(r + YYUV2BMP(pic.handle(), bmp.handle(), kWidth, kHeight));
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] = double(p.vrl_bytes);
}

void BM_JpegEncode(benchmark::State& state, size_t index) {
  Picture& p = pictures()[index];
  tjhandle tj = tjInitCompress();
  unsigned long cap = tjBufSize(kWidth, kHeight, TJSAMP_420);
  unsigned char* out = tjAlloc(int(cap));
  for (auto _ : state) {
    unsigned long size = cap;
    tjCompress2(tj, p.bmp.data() + 54, kWidth, 768, kHeight, TJPF_BGR, &out, &size, TJSAMP_420, p.jpeg_quality,
                TJFLAG_BOTTOMUP | TJFLAG_NOREALLOC);
    benchmark::DoNotOptimize(size);
  }
  tjFree(out);
  tjDestroy(tj);
  state.counters["bytes"] = double(p.jpeg_bytes);
}

void BM_JpegEncodeYuv(benchmark::State& state, size_t index) {
  Picture& p = pictures()[index];
  tjhandle tj = tjInitCompress();
  unsigned long cap = tjBufSize(kWidth, kHeight, TJSAMP_420);
  unsigned char* out = tjAlloc(int(cap));
  for (auto _ : state) {
    unsigned long size = cap;
    tjCompressFromYUV(tj, p.yuv.data(), kWidth, 1, kHeight, TJSAMP_420, &out, &size, p.jpeg_quality,
                      TJFLAG_NOREALLOC);
    benchmark::DoNotOptimize(size);
  }
  tjFree(out);
  tjDestroy(tj);
  state.counters["bytes"] = double(p.jpeg_yuv_bytes);
}

void BM_JpegDecode(benchmark::State& state, size_t index) {
  Picture& p = pictures()[index];
  tjhandle tj = tjInitDecompress();
  std::vector<uint8_t> yuv(tjBufSizeYUV2(kWidth, 1, kHeight, TJSAMP_420));
  for (auto _ : state) {
    int r = tjDecompressToYUV2(tj, p.jpeg_code.data(), p.jpeg_code.size(), yuv.data(), kWidth, 1, kHeight, 0);
    benchmark::DoNotOptimize(r);
  }
  tjDestroy(tj);
  state.counters["bytes"] = double(p.jpeg_bytes);
}

void BM_JpegDecodeBgr(benchmark::State& state, size_t index) {
  Picture& p = pictures()[index];
  tjhandle tj = tjInitDecompress();
  std::vector<uint8_t> bgr(768 * size_t(kHeight));
  for (auto _ : state) {
    int r = tjDecompress2(tj, p.jpeg_code.data(), p.jpeg_code.size(), bgr.data(), kWidth, 768, kHeight, TJPF_BGR,
                          TJFLAG_BOTTOMUP);
    benchmark::DoNotOptimize(r);
  }
  tjDestroy(tj);
  state.counters["bytes"] = double(p.jpeg_bytes);
}

}  // namespace

int main(int argc, char** argv) {
  kx_bench::initialize(argc, argv);
  const auto& list = pictures();
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string& n = list[i].name;
    auto add = [](const std::string& name, void (*fn)(benchmark::State&, size_t), size_t index) {
      kx_bench::repeat(benchmark::RegisterBenchmark(name.c_str(), fn, index));
    };
    add("vrl_encode/" + n, BM_VrlEncode, i);
    add("jpeg_encode/" + n, BM_JpegEncode, i);
    add("vrl_encode_yyuv/" + n, BM_VrlEncodeYyuv, i);
    add("jpeg_encode_yuv/" + n, BM_JpegEncodeYuv, i);
    add("vrl_decode/" + n, BM_VrlDecode, i);
    add("jpeg_decode/" + n, BM_JpegDecode, i);
    add("vrl_to_bmp/" + n, BM_VrlDecodeBmp, i);
    add("jpeg_to_bgr/" + n, BM_JpegDecodeBgr, i);
  }
  kx_bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-8s %5s %8s %4s %8s | %9s %9s %5s | %9s %9s %5s | %9s %9s %5s | %9s %9s %5s\n", "picture",
              "level", "vrl B", "q", "jpeg B", "bmp>vrl", "bgr>jpg", "ratio", "yyuv>vrl", "yuv>jpg", "ratio",
              "vrl dec", "jpg dec", "ratio", "vrl>bmp", "jpg>bgr", "ratio");
  for (const Picture& p : list) {
    auto t = [&](const std::string& what) {
      auto it = reporter.times.find(what + "/" + p.name);
      return it == reporter.times.end() ? NAN : it->second;  // microseconds
    };
    const char* const cases[8] = {"vrl_encode", "jpeg_encode", "vrl_encode_yyuv", "jpeg_encode_yuv",
                                  "vrl_decode", "jpeg_decode", "vrl_to_bmp",      "jpeg_to_bgr"};
    double us[8];
    bool any = false;
    for (int i = 0; i < 8; ++i) any |= !std::isnan(us[i] = t(cases[i]));
    if (!any) continue;  // a picture the filter left out
    std::printf("%-8s %5d %8zu %4d %8zu", p.name.c_str(), p.level, p.vrl_bytes, p.jpeg_quality, p.jpeg_bytes);
    for (int i = 0; i < 8; i += 2) std::printf(" | %9.1f %9.1f %5.2f", us[i], us[i + 1], us[i + 1] / us[i]);
    std::printf("\n");
    if (p.jpeg_yuv_bytes != p.jpeg_bytes)
      std::printf("%-8s   (jpeg from yuv: %zu bytes)\n", "", p.jpeg_yuv_bytes);
  }
  std::printf("times in us per frame (medians); ratio = libjpeg-turbo time / VRL time (above 1: VRL is faster)\n");
  benchmark::Shutdown();
  return 0;
}
