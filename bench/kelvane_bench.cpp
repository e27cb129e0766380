// A conversion run of kelvane against ffmpeg in one run: a timechart of 1,000 pictures of
// 256 x 240 (BMP, photo-like and noise) into a MIX movie, and ffmpeg (one thread) coding
// the same pictures to Motion JPEG at the quality whose bytes per frame come nearest
// kelvane's. Both run as programs on the same files; the counters give frames per second
// and bytes per frame. ffmpeg comes with `scripts/setup bench`; without it that case is
// skipped.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kFrames = 1000;

std::string le(uint32_t v, int n) {
  std::string b;
  for (int i = 0; i < n; ++i) b += char(v >> (8 * i));
  return b;
}

// Smooth shading with soft edges and grain (even pictures) or noise (odd ones).
std::string picture(int index) {
  std::string px(768 * 240, '\0');
  uint32_t s = uint32_t(index) * 2654435761u + 7;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 256; ++x) {
      s = s * 1103515245u + 12345u;
      char* p = &px[size_t(y) * 768 + size_t(x) * 3];
      if (index % 2) {
        p[0] = char(s >> 24), p[1] = char(s >> 16), p[2] = char(s >> 8);
        continue;
      }
      double fx = x / 256.0, fy = y / 240.0, t = index * 0.01;
      double shade = 110 + 70 * std::sin(fx * 9 + t) * std::cos(fy * 7 - t) + double((s >> 16) % 9) - 4;
      p[0] = char(std::lround(std::fmin(255, std::fmax(0, shade * 0.6))));
      p[1] = char(std::lround(std::fmin(255, std::fmax(0, shade + 30 * fy))));
      p[2] = char(std::lround(std::fmin(255, std::fmax(0, 200 - 120 * fy + 20 * std::sin(fx * 30)))));
    }
  return "BM" + le(54 + 768 * 240, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(256, 4) + le(240, 4) + le(1, 2) +
         le(24, 2) + le(0, 4) + le(768 * 240, 4) + std::string(16, '\0') + px;
}

// The pictures and the timechart, made once.
const std::string& folder() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/kx-bench-kelvane-XXXXXX";
    std::string d = ::mkdtemp(tmpl);
    for (int i = 1; i <= kFrames; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/p%03d.BMP", i);
      std::ofstream(d + name, std::ios::binary) << picture(i);
    }
    std::ofstream(d + "/t.tch") << ".timechart\np[1-" << kFrames << "]\n.endchart\n";
    return d;
  }();
  return dir;
}

bool run(const std::string& cmd) {
  int st = std::system(("cd '" + folder() + "' && " + cmd + " >/dev/null 2>&1").c_str());
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

long file_size(const std::string& name) {
  struct stat st;
  return ::stat((folder() + "/" + name).c_str(), &st) == 0 ? long(st.st_size) : -1;
}

double kelvane_bytes_per_frame = 0;

void BM_kelvane(benchmark::State& state) {
  folder();
  for (auto _ : state)
    if (!run("'" KX_BIN_DIR "/kelvane' t -Oout.mix")) state.SkipWithError("kelvane failed");
  kelvane_bytes_per_frame = double(file_size("out.mix")) / kFrames;
  state.counters["fps"] = benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes_per_frame"] = kelvane_bytes_per_frame;
}

// ffmpeg's Motion JPEG at a quality (2..31) whose bytes per frame over the first 40
// pictures come nearest kelvane's over all.
int matching_quality() {
  int best = -1;
  double best_gap = 1e18;
  for (int q = 2; q <= 31; ++q) {
    if (!run("ffmpeg -y -v error -threads 1 -start_number 1 -i p%03d.BMP -frames:v 40 -c:v mjpeg -q:v " +
             std::to_string(q) + " -f mjpeg q.mjpeg"))
      return -1;
    double gap = std::fabs(double(file_size("q.mjpeg")) / 40 - kelvane_bytes_per_frame);
    if (gap < best_gap) best_gap = gap, best = q;
  }
  return best;
}

void BM_ffmpeg_mjpeg(benchmark::State& state) {
  folder();
  if (!run("ffmpeg -version")) {
    state.SkipWithError("ffmpeg is not installed (scripts/setup bench)");
    return;
  }
  if (kelvane_bytes_per_frame == 0) run("'" KX_BIN_DIR "/kelvane' t -Oout.mix"), kelvane_bytes_per_frame = double(file_size("out.mix")) / kFrames;
  int q = matching_quality();
  if (q < 0) {
    state.SkipWithError("ffmpeg cannot code the pictures");
    return;
  }
  std::string cmd = "ffmpeg -y -v error -threads 1 -start_number 1 -i p%03d.BMP -threads 1 -c:v mjpeg -q:v " +
                    std::to_string(q) + " -f mjpeg out.mjpeg";
  for (auto _ : state)
    if (!run(cmd)) state.SkipWithError("ffmpeg failed");
  state.counters["fps"] = benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes_per_frame"] = double(file_size("out.mjpeg")) / kFrames;
  state.counters["quality"] = q;
}

}  // namespace

BENCHMARK(BM_kelvane)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ffmpeg_mjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::system(("rm -rf '" + folder() + "'").c_str());
  return 0;
}
