// The board folder as the devices open it: the lock, its files, and memory.bin taken
// away while a tool runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "board_fixture.h"

namespace {

using Action = std::function<void(const std::string& dir)>;

class FolderTest : public boardtest::BoardTest {
 protected:
  std::string mem() const { return dir + "/memory.bin"; }
  // The folder made afresh.
  void reinit() {
    board::stand_in().shut();
    std::system(("rm -rf '" + dir + "'/* && mkdir -p '" + dir + "'").c_str());
    ASSERT_EQ(board::init_folder(dir).kind, board::InitOutcome::Kind::Ok);
  }
};

void make_link(const std::string& target, const std::string& at) {
  ::unlink(at.c_str());
  ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
}
void make_fifo(const std::string& at) {
  ::unlink(at.c_str());
  ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0) << at;
}
void make_folder(const std::string& at) {
  ::unlink(at.c_str());
  ASSERT_EQ(::mkdir(at.c_str(), 0755), 0) << at;
}

TEST_F(FolderTest, AFolderInUseOrABadConfigFailsTheOpen) {
  {
    board::BoardFolder other;  // another holder of the lock
    ASSERT_EQ(other.open(dir).kind, board::FolderOpen::Kind::Ok);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(open("KXPIO$"), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "board stand-in: " + dir + " is in use\n");
  }
  config("busy\nshort-send x\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(open("TGMSCSI$"), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "board stand-in: " + dir + "/config line 2: needs a decimal number: \"short-send x\"\n");
  config("busy\n");
  EXPECT_GE(open("KXPIO$"), 5);  // once mended, the next open reads it
  std::system(("rm '" + dir + "/memory.bin'").c_str());
  board::stand_in().shut();
  EXPECT_EQ(open("KXPIO$"), -1);  // no memory: not installed
}

// The lock is memory.bin's own: deleting a file `lock` (older folders have one) gives
// nobody the board.
TEST_F(FolderTest, TheLockHoldsWhateverElseIsDeleted) {
  write("lock", "");
  ASSERT_GE(open("KXPIO$"), 5);
  ASSERT_EQ(::unlink((dir + "/lock").c_str()), 0);
  board::BoardFolder other;
  EXPECT_EQ(other.open(dir).kind, board::FolderOpen::Kind::InUse);
  board::stand_in().shut();
  EXPECT_EQ(other.open(dir).kind, board::FolderOpen::Kind::Ok);
}

// A memory file of the wrong size counts as no board, and says so in one line.
TEST_F(FolderTest, AMemoryFileOfTheWrongSizeIsNotInstalledSayingWhy) {
  for (off_t size : {off_t{0}, off_t{4096}, off_t{board::kMemorySize} + 1}) {
    ASSERT_EQ(::truncate(mem().c_str(), size), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(open("TGMSCSI$"), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "board stand-in: " + mem() + " holds " + std::to_string(size) +
                  " bytes, not the 16 MiB of board memory\n");
  }
}

// Every file of the folder that is not a regular file ends the open with status 99,
// naming it; none is followed, opened or waited for (the alarm turns a hang, such as
// counting the lines of /dev/zero, into a failure).
TEST_F(FolderTest, AFileOfTheFolderThatIsNoRegularFileEndsTheOpenWith99) {
  struct Case {
    const char* file;  // relative to the folder
    Action make;
    const char* config = "";
  } cases[] = {
      {"board.log", [](const std::string& d) { make_link("/dev/zero", d + "/board.log"); }},
      {"board.log", [](const std::string& d) { make_link("/dev/full", d + "/board.log"); }},
      {"board.log", [](const std::string& d) { make_folder(d + "/board.log"); }},
      {"memory.bin",
       [](const std::string& d) {
         ASSERT_EQ(::rename((d + "/memory.bin").c_str(), (d + "/real.bin").c_str()), 0);
         make_link(d + "/real.bin", d + "/memory.bin");
       }},
      {"memory.bin", [](const std::string& d) { make_fifo(d + "/memory.bin"); }},
      {"state", [](const std::string& d) { make_fifo(d + "/state"); }},
      {"config", [](const std::string& d) { make_fifo(d + "/config"); }},
      {"config", [](const std::string& d) { make_link("/dev/zero", d + "/config"); }},
      {"lock", [](const std::string& d) { make_folder(d + "/lock"); }},
      {"s.txt", [](const std::string& d) { make_fifo(d + "/s.txt"); }, "script s.txt\n"},
      {"s.txt", [](const std::string& d) { make_link("/dev/zero", d + "/s.txt"); }, "script s.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    reinit();
    config(c.config);
    c.make(dir);
    EXPECT_EXIT(
        {
          ::alarm(10);
          dos::handle_open("TGMSCSI$", dos::Access::Read);
          std::exit(0);
        },
        ::testing::ExitedWithCode(99), "board stand-in: " + dir + "/" + c.file + " is not a regular file");
  }
}

// memory.bin shrunk, replaced or removed while the tool runs: the next driver call ends
// the run with a message and status 99, never with a signal.
TEST_F(FolderTest, MemoryTakenAwayWhileRunningEndsTheRunWith99) {
  struct Case {
    const char* what;
    Action act;
    const char* message;
    bool target;  // the next call is the target's (a job writes memory there), else KXPIO$'s
  } cases[] = {
      {"shrunk", [](const std::string& d) { ASSERT_EQ(::truncate((d + "/memory.bin").c_str(), 0x10000), 0); },
       "was truncated", false},
      {"emptied", [](const std::string& d) { ASSERT_EQ(::truncate((d + "/memory.bin").c_str(), 0), 0); },
       "was truncated", true},
      {"replaced",
       [](const std::string& d) {
         const std::string other = d + "/other.bin";
         int fd = ::open(other.c_str(), O_WRONLY | O_CREAT, 0644);
         ASSERT_EQ(::ftruncate(fd, board::kMemorySize), 0);
         ::close(fd);
         ASSERT_EQ(::rename(other.c_str(), (d + "/memory.bin").c_str()), 0);
       },
       "was replaced", false},
      {"removed", [](const std::string& d) { ::unlink((d + "/memory.bin").c_str()); }, "was removed", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reinit();
    // Both devices open, then memory.bin taken away, then one more driver call.
    auto run = [&] {
      int kx = dos::handle_open("KXPIO$", dos::Access::Read);
      uint8_t key[4] = {};
      dos::ioctl_receive(dos::handle_open("TGMSCSI$", dos::Access::Read), key, 4);
      uint32_t entry = 0;
      for (int i = 3; i >= 0; --i) entry = entry << 8 | key[i];
      c.act(dir);
      if (c.target) {
        dos::TargetRequest init{{2, 0, 0, 0, 0, 0}, nullptr};
        dos::far_call(entry, &init);
      } else {
        boardtest::send(kx, boardtest::packet(4, 4, 0x20000));
        dos::ioctl_send(kx, "DATA", 4);
      }
      std::exit(0);
    };
    EXPECT_EXIT(run(),
        ::testing::ExitedWithCode(99), "board stand-in: " + mem() + " " + c.message);
  }
}

// A shrink between two looks (here: an access the driver calls do not guard) faults on
// the mapping; that too ends with the message and status 99.
TEST_F(FolderTest, AFaultOnTheMappingEndsTheRunWith99) {
  EXPECT_EXIT(
      {
        dos::handle_open("KXPIO$", dos::Access::Read);
        if (::truncate(mem().c_str(), 0) == 0) memory()[0x800000] = 1;
        std::exit(0);
      },
      ::testing::ExitedWithCode(99), "board stand-in: " + mem() + " was truncated");
}

// `script FILE`: an absolute FILE as it stands, a relative one in the folder (the line
// error names the file that was read).
TEST_F(FolderTest, AScriptIsFoundByItsAbsoluteNameOrInTheFolder) {
  ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0755), 0);
  write("sub/s.txt", "frob\n");
  for (const std::string& name : {dir + "/sub/s.txt", std::string("sub/s.txt")}) {
    config("script " + name + "\n");
    EXPECT_EXIT(dos::handle_open("TGMSCSI$", dos::Access::Read), ::testing::ExitedWithCode(99),
                "board stand-in: script " + dir + "/sub/s.txt line 1: ");
  }
}

}  // namespace
