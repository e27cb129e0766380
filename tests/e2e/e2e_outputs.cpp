// The output rules in every tool that writes files (tarvock, pindrel, kelvane, pictool,
// vrltool, yallik): an output of another kind is refused before any input is read, an
// output that is one of the run's inputs before anything is written, a symbolic link
// keeps its place while the file it names is written, and a killed run leaves nothing.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "board_fixture.h"
#include "e2e_model_inputs.h"
#include "platform/owl/tests/bmp_builder.h"

namespace {

// A run that would hang ends after 20 seconds with timeout's exit code 124.
const char* const ENV = "KX3D_CHARSET=utf8 timeout 20";

// The colour of a pixel follows from its position and the seed alone, so equal arguments give
// equal files and different seeds give different pictures. Components wrap at 256: with seed 3, x
// = 100 gives 300, stored as 44.
std::string picture(int width, int height, int seed) {
  auto bytes = bmp_test::make_bmp(bmp_test::bgr_layout(width, height, [seed](int x, int y) {
    return std::array<uint8_t, 3>{uint8_t(x * seed), uint8_t(y + seed), uint8_t(x ^ y)};
  }));
  return std::string(bytes.begin(), bytes.end());
}

// What stands at an output's name before the run. DeviceLink is a symbolic link to /dev/null, so a
// tool has to follow the link to see that the target is no regular file.
enum class Kind { Fifo, Folder, DeviceLink };

// Puts a small set of inputs for the tools in the test's folder, so a case can name them directly
// and compare the whole folder before and after a run.
class Outputs : public e2e::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    e2e::write_file(path("plate.suf"), e2e::PLATE_SUF);
    e2e::write_file(path("colors.atr"), e2e::COLORS_ATR);
    // The scene names its object "plate", the name PLATE_SUF defines; the two have to change
    // together.
    e2e::write_file(path("scene.frm"), "fram {\n  eye deg ( 60 )\n  obj plate\n}\n");
    // Three frames with different seeds, p001.bmp to p003.bmp, which the chart t.tch takes as its
    // inputs.
    for (int i = 1; i <= 3; ++i) e2e::write_file(path("p00" + std::to_string(i) + ".bmp"), picture(256, 240, i));
    e2e::write_file(path("t.tch"), "p[1-3]\n");
    e2e::write_file(path("in.bmp"), picture(4, 4, 1));
    e2e::write_file(path("in.yyuv"), std::string(6144 * 15, '\x40'));
    // Any content will do here: the one run that names in.vrl has to be refused before it writes.
    e2e::write_file(path("in.vrl"), "code");
    e2e::write_file(path("q.bin"), std::string(128, '\x10'));
  }
  // ENV ends in "timeout 20", which takes the program as its argument, so nothing may be appended
  // after it. The limit matters because opening a FIFO with no other end blocks, and the resulting
  // 124 fails the checks for 0 or 1.
  e2e::RunResult run(const std::string& program, const std::vector<std::string>& args) {
    return e2e::run(dir, program, args, env() + " " + ENV);
  }
  // Each call fails if the name is already taken, so a caller that reuses a name must remove the
  // old node first.
  void make(const std::string& name, Kind kind) {
    switch (kind) {
      case Kind::Fifo: ASSERT_EQ(::mkfifo(path(name).c_str(), 0644), 0); break;
      case Kind::Folder: ASSERT_EQ(::mkdir(path(name).c_str(), 0755), 0); break;
      case Kind::DeviceLink: ASSERT_EQ(::symlink("/dev/null", path(name).c_str()), 0); break;
    }
  }
  // Uses lstat so that a link is seen as itself. For DeviceLink the link staying is not enough:
  // /dev/null must also still be a character device, not a file written in its place.
  bool still(const std::string& name, Kind kind) {
    struct stat st;
    if (kind == Kind::DeviceLink)
      return ::lstat(path(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat("/dev/null", &st) == 0 &&
             S_ISCHR(st.st_mode);
    return ::lstat(path(name).c_str(), &st) == 0 && (kind == Kind::Fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
  }
  // Tells a link that was kept from a regular file that was renamed over it, which stat could not,
  // as it follows links.
  bool is_link(const std::string& name) {
    struct stat st;
    return ::lstat(path(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  // Every entry of the folder (but the board's) with its content; links as "-> target",
  // other kinds by their kind (a FIFO is never read).
  std::map<std::string, std::string> snapshot() {
    // Keyed by name, so two snapshots compare equal whatever order readdir returns. A subfolder is
    // recorded by its kind alone; a change inside it does not show here.
    std::map<std::string, std::string> files;
    DIR* d = ::opendir(dir.c_str());
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n == "." || n == ".." || n == "board") continue;
      char target[4096];
      // Doubles as the test for a link, since readlink fails on any other kind. It adds no
      // terminating zero, so the length it returns bounds the string.
      ssize_t len = ::readlink(path(n).c_str(), target, sizeof target);
      struct stat st;
      if (len >= 0)
        files[n] = "-> " + std::string(target, size_t(len));
      else if (::stat(path(n).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        files[n] = e2e::read_file(path(n));
      else
        files[n] = "(kind " + std::to_string(st.st_mode & S_IFMT) + ")";
    }
    ::closedir(d);
    return files;
  }
};

TEST_F(Outputs, AnOutputOfAnotherKindIsRefusedBeforeAnyInputIsRead) {
  // The inputs are missing: a tool that read them first would say so instead.
  struct Case {
    std::string program;
    std::vector<std::string> args;
    // The file the tool will really reach, which may differ from the argument: out.rgb also leads
    // to out.IPR, and none.atr to none.ACD.
    std::string node;
    Kind kind;
    // Looked for anywhere in the two streams joined, so it does not matter which one a tool writes
    // it to.
    std::string message;
  } cases[] = {
      {"tarvock", {"-oout", "none.suf", "none.atr"}, "out.AGC", Kind::Fifo,
       "out.AGC は通常のファイルではないので出力できません。\n"},
      {"tarvock", {"-zscale.dat", "none.suf", "none.atr"}, "scale.dat", Kind::Folder,
       "scale.dat は通常のファイルではないので出力できません。\n"},
      // An existing scale file is appended to as it is found, without regard to case.
      {"tarvock", {"-zPIPE.DAT", "none.suf", "none.atr"}, "pipe.dat", Kind::Fifo,
       "PIPE.DAT は通常のファイルではないので出力できません。\n"},
      {"tarvock", {"-agd", "none.atr"}, "none.ACD", Kind::DeviceLink,
       "none.ACD は通常のファイルではないので出力できません。\n"},
      {"pindrel", {"none.frm"}, "none.AFM", Kind::Fifo, "none.AFM は通常のファイルではないので書き込めません。\n"},
      {"kelvane", {"none", "-Oout.mix"}, "out.mix", Kind::Fifo,
       "Kelvane: out.mixは通常のファイルではないので書き込めません。\n"},
      {"kelvane", {"none", "-Odev.mix"}, "dev.mix", Kind::DeviceLink,
       "Kelvane: dev.mixは通常のファイルではないので書き込めません。\n"},
      {"pictool", {"convert", "none.bmp", "out.bmp"}, "out.bmp", Kind::Fifo,
       "out.bmp が書けません (通常のファイルではありません)\n"},
      {"pictool", {"convert", "none.bmp", "out.rgb"}, "out.IPR", Kind::Fifo,
       "out.IPR が書けません (通常のファイルではありません)\n"},
      {"pictool", {"dib", "none.bmp", "out.bmp"}, "out.bmp", Kind::Folder,
       "out.bmp が書けません (通常のファイルではありません)\n"},
      {"vrltool", {"compress", "none.yyuv", "out.vrl"}, "out.vrl", Kind::Fifo,
       "out.vrl が書けません (通常のファイルではありません)\n"},
      {"vrltool", {"bmp2yyuv", "none.bmp", "out"}, "out", Kind::DeviceLink,
       "out が書けません (通常のファイルではありません)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + testing::PrintToString(c.args));
    make(c.node, c.kind);
    // Taken after the node is made, so the node itself is part of what must stay unchanged.
    const auto before = snapshot();
    auto r = run(c.program, c.args);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.err.find("Reading"), std::string::npos) << r.err;  // the converters' reading steps
    // Adds to the snapshot below, which holds only a link's target text and would miss a change to
    // /dev/null itself.
    EXPECT_TRUE(still(c.node, c.kind));
    EXPECT_EQ(snapshot(), before);
    // Frees the name for later cases: out.bmp is first a FIFO, then a folder, hence -r. On a
    // DeviceLink rm removes the link and not the device.
    std::system(("rm -rf '" + path(c.node) + "'").c_str());
  }
  // yallik's report beside the program: refused before the board is read.
  ASSERT_EQ(::mkdir(path("tools").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(path("tools/yallik.txt").c_str(), 0644), 0);
  auto r = tool_copy(path("tools"), "yallik", {}, {});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "ファイル " + path("tools/yallik.txt") + " は通常のファイルではないので書き込めません\n");
  EXPECT_TRUE(events({"KX PACKET"}).empty()) << "the board is not read";
  EXPECT_TRUE(still("tools/yallik.txt", Kind::Fifo));
}

TEST_F(Outputs, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
  ASSERT_EQ(::symlink("plate.suf", path("shape.AGC").c_str()), 0);
  // A hard link: both names are the same inode, so neither comparing names nor resolving links
  // shows that colors.COL is the input; only the file's identity does.
  ASSERT_EQ(::link(path("colors.atr").c_str(), path("colors.COL").c_str()), 0);
  ASSERT_EQ(::symlink("scene.frm", path("alias.AFM").c_str()), 0);
  ASSERT_EQ(::symlink("in.bmp", path("alias.bmp").c_str()), 0);
  // With -z pindrel reads this file, while its output for scene.frm gets the same name, scene.AFM.
  e2e::write_file(path("scene.AFM"), "plate  0.01  -1 -1 -1 1 1 1\n");  // a scale file
  // Response files, read whole before anything is written.
  e2e::write_file(path("model.rsp"), "plate.suf colors.atr\n");
  // A response file carrying the extension of pindrel's output, so that -oframes leads back to it.
  e2e::write_file(path("frames.AFM"), "scene.frm\n");
  e2e::write_file(path("chart.txt"), "t\n");
  struct Case {
    std::string program;
    std::vector<std::string> args;
    // Holds the input's name as the tool spells it, which can differ in case from the disk:
    // p002.BMP for p002.bmp, t.TCH for t.tch.
    std::string message;
  } cases[] = {
      {"tarvock", {"-zplate.suf", "plate.suf", "colors.atr"},
       "plate.suf は入力ファイル plate.suf と同じファイルなので出力できません。\n"},
      {"tarvock", {"-zPLATE.SUF", "plate.suf", "colors.atr"},
       "PLATE.SUF は入力ファイル plate.suf と同じファイルなので出力できません。\n"},
      {"tarvock", {"-zscene.frm", "scene.frm", "plate.suf", "colors.atr"},
       "scene.frm は入力ファイル scene.frm と同じファイルなので出力できません。\n"},
      {"tarvock", {"-oshape", "plate.suf", "colors.atr"},
       "shape.AGC は入力ファイル plate.suf と同じファイルなので出力できません。\n"},
      {"tarvock", {"colors.atr"}, "colors.COL は入力ファイル colors.atr と同じファイルなので出力できません。\n"},
      {"tarvock", {"-zmodel.rsp", "@model.rsp"},
       "model.rsp は入力ファイル model.rsp と同じファイルなので出力できません。\n"},
      {"pindrel", {"-oalias", "scene.frm"}, "alias.AFM は入力ファイル scene.frm と同じファイルなので書き込めません。\n"},
      {"pindrel", {"-zscene.AFM", "scene.frm"},
       "scene.AFM は入力ファイル scene.AFM と同じファイルなので書き込めません。\n"},
      {"pindrel", {"-oframes", "@frames.AFM"},
       "frames.AFM は入力ファイル frames.AFM と同じファイルなので書き込めません。\n"},
      {"kelvane", {"t", "-Op002.bmp"},
       "Kelvane: p002.bmpは入力ファイルp002.BMPと同じファイルなので書き込めません。\nKelvane: コンバートに失敗しました。\n"},
      {"kelvane", {"t", "-R", "-Op003.bmp"},
       "Kelvane: p003.bmpは入力ファイルp003.BMPと同じファイルなので書き込めません。\nKelvane: コンバートに失敗しました。\n"},
      {"kelvane", {"t", "-Ot.tch"},
       "Kelvane: t.tchは入力ファイルt.TCHと同じファイルなので書き込めません。\nKelvane: コンバートに失敗しました。\n"},
      {"kelvane", {"@chart.txt", "-Ochart.txt"},
       "Kelvane: chart.txtは入力ファイルchart.txtと同じファイルなので書き込めません。\nKelvane: コンバートに失敗しました。\n"},
      {"pictool", {"convert", "in.bmp", "in.bmp"}, "in.bmp が書けません (入力 in.bmp と同じファイルです)\n"},
      {"pictool", {"dib", "in.bmp", "alias.bmp"}, "alias.bmp が書けません (入力 in.bmp と同じファイルです)\n"},
      {"vrltool", {"compress", "--qtable", "q.bin", "in.yyuv", "q.bin"},
       "q.bin が書けません (入力 q.bin と同じファイルです)\n"},
      {"vrltool", {"uncompress", "in.vrl", "in.vrl"}, "in.vrl が書けません (入力 in.vrl と同じファイルです)\n"},
  };
  // One snapshot serves all the cases: a refused run changes nothing, so the next one starts from
  // the same files.
  const auto before = snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + testing::PrintToString(c.args));
    auto r = run(c.program, c.args);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(Outputs, ALinkKeepsItsPlaceAndTheFileItNamesGetsTheOutput) {
  // Each output written under a plain name, then through a link to an existing file and
  // through a dangling one: the same bytes reach the file the link names.
  struct Case {
    std::string program;
    std::vector<std::string> args;  // "@" stands for the output's name without extension
    std::string ext;
  } cases[] = {
      {"tarvock", {"-o@", "plate.suf", "colors.atr"}, ".AGC"},
      {"pindrel", {"-o@", "scene.frm"}, ".AFM"},
      {"kelvane", {"t", "-O@.mix"}, ".mix"},
      {"pictool", {"convert", "in.bmp", "@.ppm"}, ".ppm"},
      {"vrltool", {"compress", "in.yyuv", "@.vrl"}, ".vrl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // Puts the base name in place of the first "@" of each argument: for "lnk", "-o@" becomes
    // "-olnk" and "@.ppm" becomes "lnk.ppm".
    auto with = [&](const std::string& base) {
      std::vector<std::string> args = c.args;
      for (std::string& a : args)
        if (size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, base);
      return args;
    };
    auto r = run(c.program, with("plain"));
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // The plain run is the reference for the linked ones, so the output must not depend on the
    // name it is written under.
    const std::string want = e2e::read_file(path("plain" + c.ext));
    // Without this, empty outputs would compare equal below and prove nothing.
    ASSERT_FALSE(want.empty());
    e2e::write_file(path("real" + c.ext), "old");
    // A relative target is resolved from the link's own folder, so this leads to the real file
    // beside it. The next link names a file that does not exist yet.
    ASSERT_EQ(::symlink(("real" + c.ext).c_str(), path("lnk" + c.ext).c_str()), 0);
    ASSERT_EQ(::symlink(("made" + c.ext).c_str(), path("dangling" + c.ext).c_str()), 0);
    for (const char* base : {"lnk", "dangling"}) {
      r = run(c.program, with(base));
      EXPECT_EQ(r.code, 0) << base << "\n" << r.out << r.err;
      // A tool that renamed a finished temporary onto the name it was given would replace the link
      // and fail here.
      EXPECT_TRUE(is_link(base + c.ext)) << base;
    }
    EXPECT_EQ(e2e::read_file(path("real" + c.ext)), want);
    EXPECT_EQ(e2e::read_file(path("made" + c.ext)), want);
  }
  // The scale file is appended to through a link; a dangling one gets its target.
  e2e::write_file(path("real.dat"), "old\n");
  ASSERT_EQ(::symlink("real.dat", path("lnk.dat").c_str()), 0);
  ASSERT_EQ(::symlink("made.dat", path("dangling.dat").c_str()), 0);
  for (const char* scale : {"-zlnk.dat", "-zdangling.dat"}) {
    auto r = run("tarvock", {scale, "plate.suf", "colors.atr"});
    EXPECT_EQ(r.code, 0) << scale << "\n" << r.out << r.err;
  }
  EXPECT_TRUE(is_link("lnk.dat") && is_link("dangling.dat"));
  EXPECT_EQ(e2e::read_file(path("real.dat")).substr(0, 4), "old\n");
  // Past the 4 bytes of "old\n" the appended text must equal what the run through the dangling
  // link wrote to a new file.
  EXPECT_EQ(e2e::read_file(path("real.dat")).substr(4), e2e::read_file(path("made.dat")));
  EXPECT_EQ(e2e::read_file(path("made.dat")).rfind("plate  ", 0), 0u) << e2e::read_file(path("made.dat"));
  // yallik's report through a link beside the program.
  ASSERT_EQ(::mkdir(path("tools").c_str(), 0755), 0);
  // Resolved from tools, so the report lands one level up, as report.txt in the test's folder.
  ASSERT_EQ(::symlink("../report.txt", path("tools/yallik.txt").c_str()), 0);
  auto r = tool_copy(path("tools"), "yallik", {}, {});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(is_link("tools/yallik.txt"));
  EXPECT_EQ(e2e::read_file(path("report.txt")), "再生を始める前に中止されました。\n");
  // No temporary file is left anywhere.
  for (const auto& [name, content] : snapshot()) EXPECT_NE(name.rfind(".kx3d-out", 0), 0u) << name;
}

TEST_F(Outputs, AKilledConversionLeavesNothingBehind) {
  // Only an unnamed temporary leaves nothing when the process is killed.
  const int probe = ::open(dir.c_str(), O_TMPFILE | O_RDWR, 0600);
  // Support depends on the file system, which is why the probe opens in the test's own folder.
  if (probe < 0) GTEST_SKIP() << "no O_TMPFILE in " << dir;
  ::close(probe);
  // A long chart of noise, killed while it is coded.
  e2e::write_file(path("long.tch"), ".rep 15000\nn001\n.endrep\n");
  std::string noise = picture(256, 240, 7);
  uint32_t s = 1;
  // Starts at 54 to keep the BMP's headers (14 + 40 bytes) intact. The generator wraps at 32 bits
  // and gives its top byte: from s = 1 the first step is 1103527590, so the first byte is 65. The
  // fixed start makes the noise the same on every run.
  for (size_t i = 54; i < noise.size(); ++i) noise[i] = char((s = s * 1103515245u + 12345u) >> 24);
  e2e::write_file(path("n001.bmp"), noise);
  // Serves twice: as the list of inputs while waiting for the movie, and as the state the folder
  // must be in after the kill.
  const auto before = snapshot();
  // exec makes the converter take over the shell's process, so pid is kelvane itself and the kill
  // reaches it. Going through run() would put timeout in between.
  const std::string cmd = "cd '" + dir + "' && exec '" KX_BIN_DIR "/kelvane' long -Olong.mix >/dev/null 2>&1";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Killed once it holds the movie open: a file in the folder that is none of the inputs.
  auto writes_movie = [&] {
    // Each entry here is a link to a file the process holds open. An unnamed temporary appears
    // too, under a made-up name in its folder, which a listing of the folder would not show.
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = ::opendir(fds.c_str());
    bool found = false;
    // If the process's entry cannot be opened, d is null and the loop is skipped, giving false.
    while (dirent* e = d ? ::readdir(d) : nullptr) {
      char target[4096];
      ssize_t len = ::readlink((fds + "/" + e->d_name).c_str(), target, sizeof target);
      const std::string t = len > 0 ? std::string(target, size_t(len)) : "";
      // The rest of the path after the folder is looked up among the earlier names, so n001.bmp
      // and long.tch being open does not count as writing.
      if (t.rfind(dir + "/", 0) == 0 && !before.count(t.substr(dir.size() + 1))) found = true;
    }
    if (d) ::closedir(d);
    return found;
  };
  bool writing = false;
  // Polls every 10 ms, up to 1000 times, so about 10 seconds at most; the assignment in the
  // condition ends the wait as soon as the movie is open.
  for (int i = 0; i < 1000 && !(writing = writes_movie()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(writing) << "the movie was never open";
  // Gives the conversion time to get past opening the file, so the kill falls in the middle of the
  // work.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(pid, SIGKILL);
  int status = 0;
  // Waits until the process is gone, and its open files with it, before the folder is looked at.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A run that finished by itself would have left its movie in place, and the comparison below
  // would say nothing about a kill.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
