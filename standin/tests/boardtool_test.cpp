/*
 * Runs the board tool's entry point inside the test process, as a shell would call it, and checks
 * its exit code, both output streams and what it leaves in the folder. The run helper builds the
 * argument list, captures the streams in temporary files and hands back their text. Where board
 * memory needs contents, a test first sends them through the KXPIO$ device, whose open also takes
 * the folder's lock. Folder listings taken before and after a command show whether a refused
 * command changed names, kinds or sizes.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "board_fixture.h"
#include "standin/boardtool.h"

namespace {

using boardtest::BoardTest;

using Action = std::function<void(const std::string& folder, const std::string& user)>;

class BoardToolTest : public BoardTest {
 protected:
  // What a folder holds: each entry's name with its size (or "link", "folder"), or
  // what the path is when it is no folder.
  static std::string listing(const std::string& f) {
    struct stat st;
    if (::lstat(f.c_str(), &st) != 0) return "(none)";
    if (!S_ISDIR(st.st_mode)) return "(file " + std::to_string(st.st_size) + ")";
    std::vector<std::string> names;
    DIR* d = ::opendir(f.c_str());
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
    // readdir promises no order; sorting makes two listings of the same folder compare equal.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) {
      ::lstat((f + "/" + n).c_str(), &st);
      // st comes from lstat, so a link is listed as a link even when its target is a folder or a
      // file. A space ends each entry, the last one too, so expected listings end in a space.
      out += n + ":" +
             (S_ISLNK(st.st_mode) ? "link" : S_ISDIR(st.st_mode) ? "folder" : std::to_string(st.st_size)) + " ";
    }
    return out;
  }

  int run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    args.insert(args.begin(), "kx3d-board");
    // The pointers lead into the strings of args, so the program name has to be inserted before
    // this, and args must not change until the tool returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    FILE* o = std::tmpfile();
    FILE* e = std::tmpfile();
    int code = board::board_tool_main(static_cast<int>(argv.size()), argv.data(), o, e);
    // Rewinding is also what C requires between writing a stream and reading it. The character is
    // held in an int so that a 0xFF byte stays distinct from EOF.
    auto slurp = [](FILE* f) {
      std::string s;
      std::rewind(f);
      int c;
      while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
      std::fclose(f);
      return s;
    };
    std::string so = slurp(o), se = slurp(e);
    if (out) *out = so;
    if (err) *err = se;
    return code;
  }
};

// The short-send line changes in its place, and the comment and busy around it stay; names not yet
// present go to the end. The words after the folder are joined by spaces into one line, so key,
// esc, after, 2 become "key esc after 2".
TEST_F(BoardToolTest, SetReplacesASettingByItsNameOrAddsIt) {
  config("# mine\nshort-send 3\nbusy\n");
  EXPECT_EQ(run({"set", dir, "short-send", "5"}), 0);
  EXPECT_EQ(run({"set", dir, "key", "esc", "after", "2"}), 0);
  EXPECT_EQ(run({"set", dir, "script", "s.txt"}), 0);
  EXPECT_EQ(file("config"),
            "# mine\nshort-send 5\nbusy\nkey esc after 2\nscript s.txt\n");
  std::string err;
  EXPECT_EQ(run({"set", dir, "clock", "slow"}, nullptr, &err), 1);
  EXPECT_EQ(err, "kx3d-board: \"clock slow\": unknown setting\n");
}

TEST_F(BoardToolTest, DumpAndResultReadBoardMemory) {
  int h = open("KXPIO$");
  // Four entries of 16 bytes fill bytes 0 to 63, and 68 more bytes make up the 132. Numbers are
  // little-endian: 0x2C at offset 4 and 0x01 at offset 5 give 0x012C, which is 300.
  std::vector<uint8_t> block(132, 0);
  block[0] = 2;                     // entry 0: played to its end
  block[4] = 0x2C; block[5] = 0x01;  // 300 frames
  block[8] = 12;                    // 12 late
  block[12] = 1;                    // one decode failure
  block[16] = 1;                    // entry 1: stopped
  // This byte lies beyond the four entries, so result reports it as the one nonzero byte in
  // 64-131.
  block[100] = 9;
  std::vector<uint8_t> p = boardtest::packet(4, 132, 0x28000);
  // The packet announces 132 bytes for 0x28000 and has to come first; the next send is then taken
  // as data.
  ASSERT_EQ(boardtest::send(h, p), 9);
  ASSERT_EQ(dos::ioctl_send(h, block.data(), 132), 132);
  std::string out;
  // The device is still open, so result and dump work on a folder whose lock is held.
  EXPECT_EQ(run({"result", dir}, &out), 0);
  EXPECT_EQ(out,
            "loop entry 0: state 2 (played to its end), loop 0, frames 300, late 12, failures 1\n"
            "loop entry 1: state 1 (stopped), loop 0, frames 0, late 0, failures 0\n"
            "loop entry 2: state 0 (not played), loop 0, frames 0, late 0, failures 0\n"
            "loop entry 3: state 0 (not played), loop 0, frames 0, late 0, failures 0\n"
            "bytes 64-131: 1 not zero\n");
  EXPECT_EQ(run({"dump", dir, "0x28000", "18"}, &out), 0);
  EXPECT_EQ(out,
            "00028000: 02 00 00 00 2C 01 00 00 0C 00 00 00 01 00 00 00\n"
            "00028010: 01 00\n");
  // 0xFFFFFE plus 2 is 0x1000000, exactly the end of memory, so the range is still allowed.
  EXPECT_EQ(run({"dump", dir, "0xFFFFFE", "2"}, &out), 0);
  EXPECT_EQ(out, "00FFFFFE: 00 00\n");
  std::string err;
  EXPECT_EQ(run({"dump", dir, "0x1000000", "1"}, nullptr, &err), 1);
  EXPECT_EQ(err, "kx3d-board: address 0x1000000 lies outside board memory\n");
  EXPECT_EQ(run({"dump", dir, "010", "0x2"}, &out), 0);
  EXPECT_EQ(out, "0000000A: 00 00\n");  // no octal
  EXPECT_EQ(run({"dump", dir, "zz", "1"}, nullptr, &err), 1);
  EXPECT_EQ(err, "kx3d-board: 'zz' is no number\n");
  EXPECT_EQ(run({"log", dir}, &out), 0);
  EXPECT_EQ(out, "1 KX PACKET 04 132 0x28000\n2 KX SEND 132\n");
}

TEST_F(BoardToolTest, InitResetsAFolderAndRefusesOneInUse) {
  int h = open("KXPIO$");  // this process holds the lock now
  ASSERT_EQ(boardtest::send(h, boardtest::packet(4, 1, 0x8000)), 9);
  ASSERT_EQ(dos::ioctl_send(h, "Z", 1), 1);
  config("busy\n");
  std::string err;
  EXPECT_EQ(run({"init", dir}, nullptr, &err), 1);
  EXPECT_EQ(err, "kx3d-board: " + dir + " is in use\n");
  // A second holder is refused even within the same process.
  board::BoardFolder other;
  EXPECT_EQ(other.open(dir).kind, board::FolderOpen::Kind::InUse);

  board::stand_in().shut();  // the process ends: the lock goes
  EXPECT_EQ(run({"init", dir}), 0);
  EXPECT_EQ(file("board.log"), "");
  EXPECT_EQ(file("config"), "");
  h = open("KXPIO$");
  ASSERT_GE(h, 5);
  EXPECT_EQ(memory().size(), board::kMemorySize);
  EXPECT_EQ(memory()[0x8000], 0);
}

// A range that leaves board memory, or a memory file that is not the 16 MiB, is
// refused: nothing is printed as if it were memory.
TEST_F(BoardToolTest, DumpAndResultRefuseARangePastTheEndOrAMemoryFileOfTheWrongSize) {
  std::string out, err;
  EXPECT_EQ(run({"dump", dir, "0xFFFFF0", "32"}, &out, &err), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "kx3d-board: 32 bytes from 0xFFFFF0 run past the end of board memory\n");
  // The sum of these two does not fit in 32 bits; the command must still fail.
  EXPECT_EQ(run({"dump", dir, "0xFFFFFFFF", "4294967295"}, &out, &err), 1);
  EXPECT_EQ(run({"dump", dir, "0xFFFFF0", "16"}, &out), 0);
  EXPECT_EQ(out, "00FFFFF0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n");

  const std::string mem = dir + "/memory.bin";
  // The second size ends inside the 132-byte result block. For three of the four sizes the 16
  // bytes dumped from 0 would exist, yet the size of the whole file decides.
  for (off_t size : {off_t{0}, off_t{0x28000 + 100}, off_t{board::kMemorySize} - 1, off_t{board::kMemorySize} + 1}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(::truncate(mem.c_str(), size), 0);
    const std::string why = "kx3d-board: " + mem + " holds " + std::to_string(size) +
                            " bytes, not the 16 MiB of board memory (run kx3d-board init)\n";
    EXPECT_EQ(run({"dump", dir, "0", "16"}, &out, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, why);
    EXPECT_EQ(run({"result", dir}, &out, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, why);
  }
}

// A file of the folder that is no regular file (a FIFO, a link to a device) is refused
// at once, naming it, never a hang (the alarm turns one into a failure) and never
// written through.
TEST_F(BoardToolTest, DumpLogAndSetRefuseAFileThatIsNoRegularFile) {
  struct Case {
    const char* file;
    bool fifo;  // else a link to /dev/zero
    std::vector<std::string> command;
  } cases[] = {
      {"memory.bin", true, {"dump", "0", "16"}},
      {"memory.bin", false, {"result"}},
      {"board.log", true, {"log"}},
      {"board.log", false, {"log"}},
      {"config", false, {"set", "busy"}},
  };
  // Nothing is put back between cases, so log and set run while memory.bin is still a link, and
  // must name their own file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string p = dir + "/" + c.file;
    ::unlink(p.c_str());
    ASSERT_EQ(c.fifo ? ::mkfifo(p.c_str(), 0644) : ::symlink("/dev/zero", p.c_str()), 0);
    std::vector<std::string> args = c.command;
    args.insert(args.begin() + 1, dir);
    ::alarm(10);
    std::string err;
    EXPECT_EQ(run(args, nullptr, &err), 1);
    ::alarm(0);
    EXPECT_EQ(err, "kx3d-board: " + p + " is not a regular file\n");
  }
}

// init makes or resets only a board folder: one holding files but no memory.bin is
// somebody else's, and in a board folder no link is followed and nothing that is not
// a regular file is touched. A refused folder stays as it was.
TEST_F(BoardToolTest, InitRefusesAFolderItDidNotMakeAndNeverWritesThroughALink) {
  const std::string user = dir + "/user.txt";  // a user's file outside the folders
  struct Case {
    const char* what;
    Action make;      // makes folder f (from nothing)
    // Empty selects the other message form, used when f itself is a file.
    const char* why;  // the message after "kx3d-board: f"
  } cases[] = {
      {"a user's folder",
       [](const std::string& f, const std::string&) {
         ASSERT_EQ(::mkdir(f.c_str(), 0755), 0);
         std::ofstream(f + "/config") << "mine\n";
         std::ofstream(f + "/board.log") << "mine\n";
       },
       " holds files but no memory.bin: it is no board folder\n"},
      {"memory.bin a link",
       [](const std::string& f, const std::string& u) {
         ASSERT_EQ(::mkdir(f.c_str(), 0755), 0);
         ASSERT_EQ(::symlink(u.c_str(), (f + "/memory.bin").c_str()), 0);
       },
       "/memory.bin is not a regular file\n"},
      {"board.log a link",
       [](const std::string& f, const std::string& u) {
         // A complete board folder comes first, so that the log is the one thing wrong with it.
         ASSERT_EQ(board::init_folder(f).kind, board::InitOutcome::Kind::Ok);
         ASSERT_EQ(::unlink((f + "/board.log").c_str()), 0);
         ASSERT_EQ(::symlink(u.c_str(), (f + "/board.log").c_str()), 0);
       },
       "/board.log is not a regular file\n"},
      {"config a folder",
       [](const std::string& f, const std::string&) {
         ASSERT_EQ(board::init_folder(f).kind, board::InitOutcome::Kind::Ok);
         ASSERT_EQ(::unlink((f + "/config").c_str()), 0);
         ASSERT_EQ(::mkdir((f + "/config").c_str(), 0755), 0);
       },
       "/config is not a regular file\n"},
      {"a file, no folder", [](const std::string& f, const std::string&) { std::ofstream(f) << "mine\n"; },
       ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(user) << "the user's own\n";
    const std::string f = dir + "/f" + std::to_string(n++);
    c.make(f, user);
    const std::string before = listing(f);
    std::string err;
    EXPECT_EQ(run({"init", f}, nullptr, &err), 1);
    if (*c.why) EXPECT_EQ(err, "kx3d-board: " + f + c.why);
    else EXPECT_EQ(err, "kx3d-board: cannot make the board folder " + f + ": Not a directory\n");
    EXPECT_EQ(listing(f), before);
    // err serves here as the buffer for the file's text, which shows that nothing was written
    // through a link.
    EXPECT_EQ(board::read_folder_file(user, &err), board::FileStatus::Ok);
    EXPECT_EQ(err, "the user's own\n");
  }
}

// init makes an empty folder a board, and mends a board folder whose memory is short.
TEST_F(BoardToolTest, InitMakesAnEmptyFolderAndMendsAShortMemoryFile) {
  const std::string f = dir + "/empty";
  ASSERT_EQ(::mkdir(f.c_str(), 0755), 0);
  EXPECT_EQ(run({"init", f}), 0);
  EXPECT_EQ(listing(f), "board.log:0 config:0 memory.bin:16777216 state:27 ");
  // A nonzero byte goes in before the cut to 100 bytes and survives it, so the dump below shows
  // that init clears old contents as well as restoring the length.
  std::fstream(f + "/memory.bin", std::ios::in | std::ios::out | std::ios::binary).write("Z", 1);
  ASSERT_EQ(::truncate((f + "/memory.bin").c_str(), 100), 0);
  EXPECT_EQ(run({"init", f}), 0);
  EXPECT_EQ(listing(f), "board.log:0 config:0 memory.bin:16777216 state:27 ");
  std::string out;
  EXPECT_EQ(run({"dump", f, "0", "1"}, &out), 0);
  EXPECT_EQ(out, "00000000: 00\n");
}

TEST_F(BoardToolTest, UsageOnABadCommandLine) {
  std::string err;
  EXPECT_EQ(run({"frob", dir}, nullptr, &err), 1);
  // rfind with position 0 can match at the start alone, so this checks a prefix.
  EXPECT_EQ(err.rfind("usage: kx3d-board init DIR\n", 0), 0u);
  EXPECT_EQ(run({}, nullptr, &err), 1);
}

}  // namespace
