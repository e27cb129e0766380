#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "board_fixture.h"
#include "standin/boardtool.h"

namespace {

using boardtest::BoardTest;

class BoardToolTest : public BoardTest {
 protected:
  int run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    args.insert(args.begin(), "kx3d-board");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    FILE* o = std::tmpfile();
    FILE* e = std::tmpfile();
    int code = board::board_tool_main(static_cast<int>(argv.size()), argv.data(), o, e);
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

TEST_F(BoardToolTest, SetReplacesASettingByItsNameOrAddsIt) {
  config("# mine\nshort-send 3\nbusy\n");
  EXPECT_EQ(run({"set", dir, "short-send", "5"}), 0);
  EXPECT_EQ(run({"set", dir, "key", "esc", "after", "2"}), 0);
  EXPECT_EQ(run({"set", dir, "script", "s.txt"}), 0);
  EXPECT_EQ(board::read_text_file(dir + "/config").value(),
            "# mine\nshort-send 5\nbusy\nkey esc after 2\nscript s.txt\n");
  std::string err;
  EXPECT_EQ(run({"set", dir, "clock", "slow"}, nullptr, &err), 1);
  EXPECT_EQ(err, "kx3d-board: \"clock slow\": unknown setting\n");
}

TEST_F(BoardToolTest, DumpAndResultReadBoardMemory) {
  int h = open("KXPIO$");
  std::vector<uint8_t> block(132, 0);
  block[0] = 2;                     // entry 0: played to its end
  block[4] = 0x2C; block[5] = 0x01;  // 300 frames
  block[8] = 12;                    // 12 late
  block[12] = 1;                    // one decode failure
  block[16] = 1;                    // entry 1: stopped
  block[100] = 9;
  std::vector<uint8_t> p = boardtest::packet(4, 132, 0x28000);
  ASSERT_EQ(boardtest::send(h, p), 9);
  ASSERT_EQ(dos::ioctl_send(h, block.data(), 132), 132);
  std::string out;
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
  EXPECT_EQ(run({"dump", dir, "0xFFFFFE", "8"}, &out), 0);
  EXPECT_EQ(out, "00FFFFFE: 00 00\n");
  std::string err;
  EXPECT_EQ(run({"dump", dir, "0x1000000", "1"}, nullptr, &err), 1);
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
  board::BoardFolder other;
  EXPECT_EQ(other.open(dir), board::BoardFolder::OpenResult::InUse);

  board::stand_in().shut();  // the process ends: the lock goes
  EXPECT_EQ(run({"init", dir}), 0);
  EXPECT_EQ(board::read_text_file(dir + "/board.log").value(), "");
  EXPECT_EQ(board::read_text_file(dir + "/config").value(), "");
  h = open("KXPIO$");
  ASSERT_GE(h, 5);
  EXPECT_EQ(memory().size(), board::kMemorySize);
  EXPECT_EQ(memory()[0x8000], 0);
}

// memory.bin or board.log made a FIFO: refused at once, never a hang (the alarm turns
// one into a failure).
TEST_F(BoardToolTest, DumpAndLogRefuseAFifoAtOnce) {
  for (const char* name : {"memory.bin", "board.log"}) {
    ::unlink((dir + "/" + name).c_str());
    ASSERT_EQ(::mkfifo((dir + "/" + name).c_str(), 0644), 0);
  }
  ::alarm(10);
  std::string err;
  EXPECT_EQ(run({"dump", dir, "0", "16"}, nullptr, &err), 1);
  EXPECT_EQ(err, "kx3d-board: " + dir + " has no board memory (run kx3d-board init)\n");
  EXPECT_EQ(run({"log", dir}, nullptr, &err), 1);
  EXPECT_EQ(err, "kx3d-board: " + dir + " has no board.log\n");
  ::alarm(0);
}

TEST_F(BoardToolTest, UsageOnABadCommandLine) {
  std::string err;
  EXPECT_EQ(run({"frob", dir}, nullptr, &err), 1);
  EXPECT_EQ(err.rfind("usage: kx3d-board init DIR\n", 0), 0u);
  EXPECT_EQ(run({}, nullptr, &err), 1);
}

}  // namespace
