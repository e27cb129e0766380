// A conversion run of kelvane against ffmpeg: timecharts of 600 and 6,000 pictures of
// 256 x 240 (BMP, photo-like and noise) into MIX movies, the pictures named `*.bmp` while
// the chart asks for the default extension `BMP`, so that every picture is found without
// regard to case; the folder holds the pictures alone or 5,400 other files besides. A
// lookup that read the whole folder for every picture would make the run grow with the
// square of the folder; the closing lines give the ratio of 6,000 pictures in a folder of
// 6,000 to 600 in a folder of 600 (10 when the cost per picture stays the same) and
// kelvane's user and system time. ffmpeg (one thread) codes the 6,000 pictures to Motion
// JPEG at the quality whose bytes per frame come nearest kelvane's; ffmpeg comes with
// `scripts/setup bench`, and without it that case is skipped. Both run as programs on
// the same files; the counters give frames per second and bytes per frame.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Distinct pictures; every picture of a folder is a hard link to one of them, so that a
// folder of 6,000 pictures takes the disk and cache room of these.
constexpr int kDistinct = 40;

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

struct Bench {
  std::string root;                      // every folder of the run below it
  std::map<std::string, std::string> folders;
  double user = 0, system = 0;            // kelvane's times of the largest case, per run
  double kelvane_bytes_per_frame = 0;
};
Bench& bench() {
  static Bench b;
  return b;
}

const std::string& root() {
  Bench& b = bench();
  if (b.root.empty()) {
    char tmpl[] = "/tmp/kx-bench-kelvane-XXXXXX";
    b.root = ::mkdtemp(tmpl);
    for (int i = 0; i < kDistinct; ++i)
      std::ofstream(b.root + "/src" + std::to_string(i), std::ios::binary) << picture(i);
  }
  return b.root;
}

// A folder of `pictures` pictures p001.bmp ... and `folder - pictures` other files,
// with the chart t.tch over the pictures; made once.
const std::string& folder(int pictures, int folder_size) {
  Bench& b = bench();
  std::string key = std::to_string(pictures) + "-" + std::to_string(folder_size);
  auto it = b.folders.find(key);
  if (it != b.folders.end()) return it->second;
  std::string d = root() + "/" + key;
  ::mkdir(d.c_str(), 0755);
  char name[64];
  for (int i = 1; i <= folder_size; ++i) {
    if (i <= pictures) std::snprintf(name, sizeof name, "/p%03d.bmp", i);
    else std::snprintf(name, sizeof name, "/other%05d.bmp", i);
    ::link((root() + "/src" + std::to_string(i % kDistinct)).c_str(), (d + name).c_str());
  }
  std::ofstream(d + "/t.tch") << ".timechart\np[1-" << pictures << "]\n.endchart\n";
  return b.folders[key] = d;
}

bool run(const std::string& dir, const std::string& cmd) {
  int st = std::system(("cd '" + dir + "' && " + cmd + " >/dev/null 2>&1").c_str());
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// Runs kelvane on the folder's chart; its user and system seconds.
bool run_kelvane(const std::string& dir, double& user, double& system) {
  std::string out = dir + "/out.mix";
  std::string output = "-O" + out;
  const char* argv[] = {KX_BIN_DIR "/kelvane", "t", output.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* here = ::getcwd(nullptr, 0);
  pid_t pid = -1;
  bool started = ::chdir(dir.c_str()) == 0 &&
                 posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) == 0;
  if (here && ::chdir(here) != 0) started = false;
  std::free(here);
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return false;
  int st = 0;
  rusage ru{};
  if (::wait4(pid, &st, 0, &ru) != pid) return false;
  user = double(ru.ru_utime.tv_sec) + double(ru.ru_utime.tv_usec) * 1e-6;
  system = double(ru.ru_stime.tv_sec) + double(ru.ru_stime.tv_usec) * 1e-6;
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

long file_size(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

void BM_kelvane(benchmark::State& state) {
  const int pictures = int(state.range(0)), folder_size = int(state.range(1));
  const std::string& dir = folder(pictures, folder_size);
  double user = 0, system = 0;
  for (auto _ : state) {
    double u = 0, s = 0;
    if (!run_kelvane(dir, u, s)) state.SkipWithError("kelvane failed");
    user += u, system += s;
  }
  double runs = double(state.iterations());
  Bench& b = bench();
  state.counters["fps"] = benchmark::Counter(double(pictures) * runs, benchmark::Counter::kIsRate);
  state.counters["user_s"] = user / runs;
  state.counters["sys_s"] = system / runs;
  state.counters["bytes_per_frame"] = double(file_size(dir + "/out.mix")) / pictures;
  if (pictures == 6000 && folder_size == 6000) {
    b.user = user / runs, b.system = system / runs;
    b.kelvane_bytes_per_frame = double(file_size(dir + "/out.mix")) / pictures;
  }
}

// ffmpeg's Motion JPEG at a quality (2..31) whose bytes per frame over the first 40
// pictures come nearest kelvane's over all.
int matching_quality(const std::string& dir, double kelvane_bytes) {
  int best = -1;
  double best_gap = 1e18;
  for (int q = 2; q <= 31; ++q) {
    if (!run(dir, "ffmpeg -y -v error -threads 1 -start_number 1 -i p%03d.bmp -frames:v 40 -c:v mjpeg -q:v " +
                      std::to_string(q) + " -f mjpeg q.mjpeg"))
      return -1;
    double gap = std::fabs(double(file_size(dir + "/q.mjpeg")) / 40 - kelvane_bytes);
    if (gap < best_gap) best_gap = gap, best = q;
  }
  return best;
}

void BM_ffmpeg_mjpeg(benchmark::State& state) {
  const int pictures = int(state.range(0));
  const std::string& dir = folder(pictures, int(state.range(1)));
  if (!run(dir, "ffmpeg -version")) {
    state.SkipWithError("ffmpeg is not installed (scripts/setup bench)");
    return;
  }
  Bench& b = bench();
  if (b.kelvane_bytes_per_frame == 0) {
    double u, s;
    run_kelvane(dir, u, s);
    b.kelvane_bytes_per_frame = double(file_size(dir + "/out.mix")) / pictures;
  }
  int q = matching_quality(dir, b.kelvane_bytes_per_frame);
  if (q < 0) {
    state.SkipWithError("ffmpeg cannot code the pictures");
    return;
  }
  std::string cmd = "ffmpeg -y -v error -threads 1 -start_number 1 -i p%03d.bmp -threads 1 -c:v mjpeg -q:v " +
                    std::to_string(q) + " -f mjpeg out.mjpeg";
  for (auto _ : state)
    if (!run(dir, cmd)) state.SkipWithError("ffmpeg failed");
  state.counters["fps"] = benchmark::Counter(double(pictures) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes_per_frame"] = double(file_size(dir + "/out.mjpeg")) / pictures;
  state.counters["quality"] = q;
}

// Keeps the wall time per run of every kelvane case for the closing lines.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_name.function_name == "BM_kelvane")
        times[r.run_name.args] = r.GetAdjustedRealTime() / 1000.0;  // milliseconds to seconds
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

BENCHMARK(BM_kelvane)->Args({600, 600})->Args({600, 6000})->Args({6000, 6000})
    ->ArgNames({"pictures", "folder"})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ffmpeg_mjpeg)->Args({6000, 6000})->ArgNames({"pictures", "folder"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& t = reporter.times;
  const std::string small = "pictures:600/folder:600", large = "pictures:6000/folder:6000";
  if (t.count(small) && t.count(large)) {
    std::printf("kelvane: 6000 pictures in a folder of 6000 take %.2f times as long as 600 in a folder of 600 "
                "(%.2f s against %.2f s; at most 12 wanted)\n",
                t[large] / t[small], t[large], t[small]);
    std::printf("kelvane, 6000 pictures: user %.2f s, system %.2f s per run (system below user wanted)\n",
                bench().user, bench().system);
  }
  std::system(("rm -rf '" + root() + "'").c_str());
  return 0;
}
