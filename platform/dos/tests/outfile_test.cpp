// The output rules: links kept, other kinds of file refused, the temporary unnamed where
// the file system allows it, and an output told from the run's inputs by identity.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/outfile.h"
#include "tests/scratch_folder.h"

namespace {

// Fixture whose helpers take names within the scratch folder and expand them with path(); calls
// into dos need the expanded path.
class Outputs : public kxtest::ScratchFolder {
 protected:
  Outputs() : ScratchFolder("kxout-") {}
  void TearDown() override {
    // The switches live in one static object, so a test that turns unnamed temporaries off would
    // change the tests after it without this reset.
    dos::output_file_state() = dos::OutputFileState{};
    ScratchFolder::TearDown();
  }
  void put(const std::string& name, const std::string& text) { std::ofstream(path(name)) << text; }
  // Follows links, and gives an empty string for a missing file as well as for an empty one.
  std::string text(const std::string& name) {
    std::ifstream in(path(name));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The set makes the result independent of readdir's order. Hidden names are kept, so a leftover
  // ".kx3d-out-" file shows up in comparisons. The folder must exist.
  std::set<std::string> entries(const std::string& sub = "") {
    std::set<std::string> names;
    DIR* d = ::opendir(path(sub).c_str());
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    ::closedir(d);
    return names;
  }
  // Needs lstat: stat would follow the link and describe the file behind it.
  bool is_link(const std::string& name) {
    struct stat st;
    return ::lstat(path(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  // The chain stops at the first failure; out then leaves scope uncommitted and its destructor
  // drops the temporary.
  bool write_whole(const std::string& name, const std::string& data) {
    dos::OutputFile out;
    return out.open(path(name)) && out.write(data.data(), data.size()) && out.commit();
  }
};

TEST_F(Outputs, ALinkKeepsItsPlaceAndTheFileItNamesIsReplaced) {
  ::mkdir(path("sub").c_str(), 0755);
  put("real.AGC", "old");
  put("sub/deep.AGC", "old");
  ASSERT_EQ(::symlink("real.AGC", path("lnk.AGC").c_str()), 0);
  ASSERT_EQ(::symlink("lnk.AGC", path("chain.AGC").c_str()), 0);  // a link to a link
  ASSERT_EQ(::symlink("deep.AGC", path("sub/rel.AGC").c_str()), 0);  // read from its own folder
  // An absolute link to a missing file: output_target stops where lstat fails and returns that
  // path, which commit then creates.
  ASSERT_EQ(::symlink(path("made.AGC").c_str(), path("dangling.AGC").c_str()), 0);
  // The target lies in another folder than the link, so the temporary has to go to sub as well.
  ASSERT_EQ(::symlink("sub/new.AGC", path("into.AGC").c_str()), 0);
  struct Case {
    const char* output;
    const char* file;  // the file that gets the data
  } cases[] = {
      {"lnk.AGC", "real.AGC"},      {"chain.AGC", "real.AGC"}, {"sub/rel.AGC", "sub/deep.AGC"},
      {"dangling.AGC", "made.AGC"}, {"into.AGC", "sub/new.AGC"},
  };
  for (const Case& c : cases) {
    // The text names the output because lnk.AGC and chain.AGC both end at real.AGC; with equal
    // text the second case could pass on what the first one wrote.
    const std::string data = std::string("new through ") + c.output;
    ASSERT_TRUE(write_whole(c.output, data)) << c.output;
    EXPECT_TRUE(is_link(c.output)) << c.output;
    EXPECT_EQ(text(c.output), data);
    EXPECT_EQ(text(c.file), data) << c.output;
  }
  // Full listings of both folders also prove that no temporary stayed behind.
  EXPECT_EQ(entries(), (std::set<std::string>{"chain.AGC", "dangling.AGC", "into.AGC", "lnk.AGC",
                                              "made.AGC", "real.AGC", "sub"}));
  EXPECT_EQ(entries("sub"), (std::set<std::string>{"deep.AGC", "new.AGC", "rel.AGC"}));
}

TEST_F(Outputs, AnOutputOfAnotherKindIsRefusedAndLeftAsItIs) {
  ASSERT_EQ(::mkfifo(path("fifo.mix").c_str(), 0644), 0);
  ::mkdir(path("folder.mix").c_str(), 0755);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = path("sock.mix");
  // Strictly less, so that a zero byte from addr{} still ends the path in the fixed-size array.
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  sock_path.copy(addr.sun_path, sock_path.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Creating a device node needs privileges, so a link to an existing device is used; the kind
  // check follows it with stat.
  ASSERT_EQ(::symlink("/dev/null", path("device.mix").c_str()), 0);
  ASSERT_EQ(::symlink("fifo.mix", path("tofifo.mix").c_str()), 0);
  // Names itself, so each pass finds a link again until output_target runs out of hops and returns
  // an empty path.
  ASSERT_EQ(::symlink("loop.mix", path("loop.mix").c_str()), 0);
  const std::set<std::string> before = entries();
  for (const char* name : {"fifo.mix", "folder.mix", "sock.mix", "device.mix", "tofifo.mix", "loop.mix"}) {
    EXPECT_FALSE(dos::output_kind_ok(path(name))) << name;
    dos::OutputFile out;
    // open() makes its own check, so it must refuse even when a caller skips output_kind_ok.
    EXPECT_FALSE(out.open(path(name))) << name;
  }
  ::close(sock);
  struct stat st;
  ASSERT_EQ(::stat(path("fifo.mix").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  // The same entries as before mean that the refusals came before any named temporary was left in
  // the folder.
  EXPECT_EQ(entries(), before);
  // A regular file, a missing one and a dangling link are fine.
  put("plain.mix", "x");
  ASSERT_EQ(::symlink("none.mix", path("dangling.mix").c_str()), 0);
  for (const char* name : {"plain.mix", "missing.mix", "dangling.mix"}) EXPECT_TRUE(dos::output_kind_ok(path(name)));
}

TEST_F(Outputs, TheTemporaryHasNoNameWhereTheFileSystemAllowsIt) {
  int probe = ::open(dir.c_str(), O_TMPFILE | O_RDWR, 0600);
  // Without O_TMPFILE support open() falls back to a named temporary, and the listings below would
  // not hold.
  if (probe < 0) GTEST_SKIP() << "no O_TMPFILE in " << dir;
  ::close(probe);
  // An existing target takes the longer way in commit: linking to its name fails with EEXIST, so
  // the file is linked under a temporary name and renamed over it.
  put("old.bin", "old");
  {
    dos::OutputFile out;
    ASSERT_TRUE(out.open(path("old.bin")));
    out.write("new", 3);
    EXPECT_EQ(entries(), std::set<std::string>{"old.bin"});
    ASSERT_TRUE(out.commit());
  }
  EXPECT_EQ(text("old.bin"), "new");
  EXPECT_EQ(entries(), std::set<std::string>{"old.bin"});
  // A process killed while it writes leaves nothing behind.
  pid_t child = ::fork();
  // SIGKILL runs no destructor, so discard() never gets its turn and only the file system can drop
  // the data. The child must not return into the test runner.
  if (child == 0) {
    dos::OutputFile out;
    if (out.open(path("killed.bin"))) out.write("partial", 7);
    ::kill(::getpid(), SIGKILL);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(entries(), std::set<std::string>{"old.bin"});
}

TEST_F(Outputs, TheNamedTemporaryStaysWhereNoUnnamedOneIsTaken) {
  // Must come before open(), which reads the switch when it picks the kind of temporary.
  dos::output_file_state().unnamed_temporaries = false;
  dos::OutputFile out;
  ASSERT_TRUE(out.open(path("a.bin")));
  std::set<std::string> during = entries();
  ASSERT_EQ(during.size(), 1u);
  // rfind with start 0 can match only at the beginning, so 0 means that the name starts with the
  // prefix.
  EXPECT_EQ(during.begin()->rfind(".kx3d-out-", 0), 0u);
  out.discard();
  EXPECT_TRUE(entries().empty());
  // The switch is still off, so this commit goes by rename, which leaves just the final name.
  ASSERT_TRUE(write_whole("a.bin", "data"));
  EXPECT_EQ(entries(), std::set<std::string>{"a.bin"});
}

TEST_F(Outputs, AStreamHandedToAWriterIsStillPutInPlace) {
  // The first round creates w.txt by linking; the second replaces it by renaming a named
  // temporary, so both ways through commit() are covered.
  for (bool unnamed : {true, false}) {
    dos::output_file_state().unnamed_temporaries = unnamed;
    dos::OutputFile out;
    ASSERT_TRUE(out.open(path("w.txt")));
    // Keeps a duplicate descriptor in out, through which commit() can still link an unnamed file
    // after the stream is closed.
    FILE* stream = out.take_stream();
    ASSERT_NE(stream, nullptr);
    std::fputs(unnamed ? "unnamed" : "named", stream);
    // The text may still sit in the stream's buffer, and commit() no longer holds the stream to
    // flush it, so this close has to come first.
    ASSERT_EQ(std::fclose(stream), 0);
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(text("w.txt"), unnamed ? "unnamed" : "named");
    EXPECT_EQ(entries(), std::set<std::string>{"w.txt"});
  }
}

TEST_F(Outputs, AnOutputIsAnInputWhenItIsTheSameFile) {
  put("In.suf", "model");
  put("other.suf", "model");
  // A hard link shares the inode but is no symbolic link, so only the device and inode comparison
  // can tell that it is the same file.
  ASSERT_EQ(::link(path("In.suf").c_str(), path("hard.AGC").c_str()), 0);
  ASSERT_EQ(::symlink("In.suf", path("soft.AGC").c_str()), 0);
  struct Case {
    const char* output;
    const char* input;
    bool same;
  } cases[] = {
      {"In.suf", "In.suf", true},     {"In.suf", "IN.SUF", true},  // the input found without regard to case
      {"hard.AGC", "In.suf", true},   {"soft.AGC", "in.suf", true},
      {"In.suf", "soft.AGC", true},   {"other.suf", "In.suf", false},
      {"in.SUF", "In.suf", false},  // created as given: another file
      {"new.AGC", "new.AGC", false},  // nothing to replace
  };
  for (const Case& c : cases) {
    // The two sides are looked up differently: the output keeps its case, the input may match in
    // another. So In.suf against IN.SUF is the same file, while in.SUF as output finds nothing to
    // replace.
    EXPECT_EQ(dos::OutputIdentity(path(c.output)).is(path(c.input)), c.same) << c.output << " " << c.input;
  }
  // The match stands second, so the search has to go past an input that differs.
  const std::vector<std::string> inputs = {path("other.suf"), path("In.suf")};
  const std::string* hit = dos::input_replaced_by(path("soft.AGC"), inputs);
  ASSERT_NE(hit, nullptr);
  // The result points into inputs, which must outlive it.
  EXPECT_EQ(*hit, path("In.suf"));
  EXPECT_EQ(dos::input_replaced_by(path("new.AGC"), inputs), nullptr);
}

}  // namespace
