#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/dos/devices.h"
#include "platform/dos/services.h"

namespace {

class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kxsvc-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    // Each digit equals its own offset, so the text a read returns shows where it started. The
    // mixed-case name lets the tests look it up in other spellings.
    std::ofstream(dir_ + "/Data.Bin", std::ios::binary) << "0123456789";
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  std::string dir_;
};

TEST_F(Services, HandlesReadSeekAndCloseFilesFoundCaseInsensitively) {
  int h = dos::handle_open(dir_ + "/DATA.BIN", dos::Access::Read);
  ASSERT_GE(h, 5);
  char buf[16] = {};
  EXPECT_EQ(dos::handle_seek(h, 4, dos::SeekOrigin::Start), 4);
  EXPECT_EQ(dos::handle_read(h, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "456");
  // The file has 10 bytes, so two before the end is 8, and the 16-byte read below gets just 2. The
  // position is then 10, and moving by -20 would land before the start.
  EXPECT_EQ(dos::handle_seek(h, -2, dos::SeekOrigin::End), 8);
  EXPECT_EQ(dos::handle_read(h, buf, 16), 2);  // stops at the end
  EXPECT_EQ(dos::handle_seek(h, -20, dos::SeekOrigin::Current), -1);
  EXPECT_EQ(dos::handle_close(h), 0);
  EXPECT_EQ(dos::handle_close(h), -1);
  EXPECT_EQ(dos::handle_read(h, buf, 1), -1);
  EXPECT_EQ(dos::handle_open(dir_ + "/none.bin", dos::Access::Read), -1);
  EXPECT_EQ(dos::handle_open(dir_, dos::Access::Read), -1);  // a folder is no file
}

// A FIFO is refused at once in every access mode instead of holding the open until a
// peer comes (the alarm turns a hang into a failure).
TEST_F(Services, OnlyRegularFilesOpenAndAFifoNeverBlocks) {
  const std::string fifo = dir_ + "/pipe.bin";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ::alarm(10);
  // No peer ever opens the FIFO, so a blocking open would hang here until the alarm ends the
  // process.
  for (dos::Access a : {dos::Access::Read, dos::Access::Write, dos::Access::ReadWrite})
    EXPECT_EQ(dos::handle_open(fifo, a), -1);
  EXPECT_EQ(dos::handle_open("/dev/zero", dos::Access::Read), -1);
  ::alarm(0);
  int h = dos::handle_open(dir_ + "/data.bin", dos::Access::ReadWrite);
  ASSERT_GE(h, 5);
  // Reading and writing share one position: the two bytes written move it to 2, so the read gives
  // "234". Opening for ReadWrite keeps the old contents.
  EXPECT_EQ(dos::handle_write(h, "ab", 2), 2);
  char buf[4] = {};
  EXPECT_EQ(dos::handle_read(h, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "234");
  EXPECT_EQ(dos::handle_close(h), 0);
}

TEST_F(Services, DirectorySearchGivesSizeAndKind) {
  auto e = dos::find_first(dir_ + "/data.bin");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->size, 10u);
  EXPECT_FALSE(e->directory);
  EXPECT_TRUE(e->regular);
  ASSERT_EQ(::mkfifo((dir_ + "/pipe").c_str(), 0644), 0);
  auto f = dos::find_first(dir_ + "/pipe");
  ASSERT_TRUE(f.has_value());
  EXPECT_FALSE(f->regular);
  EXPECT_FALSE(f->directory);
  auto w = dos::find_first(dir_ + "/*.BIN");
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->name, "Data.Bin");
  auto d = dos::find_first(dir_);
  ASSERT_TRUE(d.has_value());
  EXPECT_TRUE(d->directory);
  EXPECT_FALSE(dos::find_first(dir_ + "/x*.bin").has_value());
}

TEST_F(Services, DeleteFileRemovesFilesButNoFolder) {
  ::mkdir((dir_ + "/sub").c_str(), 0755);
  EXPECT_EQ(dos::delete_file(dir_ + "/DATA.bin"), 0);  // found as an open finds it
  EXPECT_FALSE(dos::find_first(dir_ + "/data.bin").has_value());
  EXPECT_EQ(dos::delete_file(dir_ + "/data.bin"), -1);
  EXPECT_EQ(dos::delete_file(dir_ + "/sub"), -1);
  EXPECT_TRUE(dos::find_first(dir_ + "/sub").has_value());
}

TEST(ServicesMemory, ParagraphsAreZeroedAndBounded) {
  EXPECT_EQ(dos::allocate_paragraphs(0), nullptr);
  // One more than the largest count a 16-bit register holds.
  EXPECT_EQ(dos::allocate_paragraphs(0x10000), nullptr);
  auto* p = static_cast<unsigned char*>(dos::allocate_paragraphs(2));
  ASSERT_NE(p, nullptr);
  // Two paragraphs of 16 bytes make 32.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0);
  dos::release_paragraphs(p);
  dos::release_paragraphs(nullptr);
}

TEST(ServicesDevices, WithoutTheStandInTheBoardDevicesAreNotInstalled) {
  // The refusals below depend on this: with a driver present the opens could succeed.
  ASSERT_EQ(dos::device_driver(), nullptr);
  EXPECT_EQ(dos::handle_open("kxpio$", dos::Access::Read), -1);
  EXPECT_EQ(dos::handle_open("TGMSCSI$", dos::Access::ReadWrite), -1);
  dos::Device d;
  // Recognising a name does not need a driver, but it does need the trailing '$', as the last
  // check shows.
  EXPECT_TRUE(dos::device_for_name("TgmScsi$", &d));
  EXPECT_EQ(d, dos::Device::TgmScsi);
  EXPECT_FALSE(dos::device_for_name("KXPIO", &d));
}

TEST(ServicesProgram, NamesBesideTheProgram) {
  std::string p = dos::program_dir_path("PORLENT.BIN");
  // The slash and the eleven characters of the name make 12.
  EXPECT_EQ(p.substr(p.size() - 12), "/PORLENT.BIN");
}

// Standard input that is no terminal: its bytes are the keys; at its end there is none.
// Runs in a child, since the keyboard state is the process's.
TEST(ServicesKeys, StandardInputBytesAreKeysUntilItsEnd) {
  // Closing the only write end lets the reader see the end of input after two bytes. The literal
  // is split because "\x1ba" would read as one hex escape. The second key test after the end
  // checks that the answer stays the same. Exit code 2 means the pipe could not be set up, 1 a
  // wrong key.
  EXPECT_EXIT(
      {
        int p[2];
        if (::pipe(p) != 0 || ::write(p[1], "\x1b" "a", 2) != 2) std::_Exit(2);
        ::close(p[1]);
        ::dup2(p[0], 0);
        bool ok = dos::key_waiting() && dos::read_key() == 27 && dos::key_waiting() &&
                  dos::read_key() == 'a' && !dos::key_waiting() && !dos::key_waiting() &&
                  dos::read_key() == 0;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// On a terminal the key test makes it raw (no echo, no line buffering) without
// blocking, and the terminal is put back.
TEST(ServicesKeys, TerminalIsRawWhileKeysAreTestedAndPutBack) {
  int master = -1;
  // The child gets a new pseudo-terminal as its standard input, so the terminal running the tests
  // is not touched.
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto echo = [] {
      termios t{};
      ::tcgetattr(0, &t);
      return (t.c_lflag & ECHO) != 0;
    };
    // The order matters: echo is on at first, the key test finds no key, and echo is off because
    // of that test.
    bool ok = echo() && !dos::key_waiting() && !echo();
    // Called by hand because _Exit skips the handlers that run at a normal exit.
    dos::restore_keyboard();
    ok = ok && echo();
    std::_Exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What a child on a pseudo-terminal reports: the keys it read, one decimal number a
// line on its standard output (the terminal), after "ready" once the key test has run.
std::string read_until(int master, const std::string& want) {
  std::string got;
  for (int i = 0; i < 500 && got.find(want) == std::string::npos; ++i) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      char buf[64];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
  }
  return got;
}

// On a terminal a lone Esc is a key, while the escape sequence of an arrow or function
// key (an Esc with more bytes right behind it) is dropped whole. Each input is typed
// once the child has reported what came before, so a lone Esc is followed by nothing.
TEST(ServicesKeys, EscapeSequencesAreDroppedAndALoneEscCounts) {
  struct Case {
    const char* typed;
    const char* keys;  // the child's report of them
  };
  const Case cases[] = {
      {"\x1b[Aa", "97\r\n"},         // up arrow
      {"\x1b[15~a", "97\r\n"},       // F5
      {"\x1b[1;5Ca", "97\r\n"},      // Ctrl and right arrow
      {"\x1bOPa", "97\r\n"},         // F1
      {"\x1bxa", "97\r\n"},          // Alt and x
      {"\x1b", "27\r\n"},            // Esc
      {"[A", "91\r\n65\r\n"},       // after a lone Esc, bytes that come later are keys
      {"b\x1b[Bc", "98\r\n99\r\n"},
  };
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dos::key_waiting();
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < 1000; ++i) {
      while (dos::key_waiting()) {
        const int k = dos::read_key();
        std::printf("%d\n", k);
        std::fflush(stdout);
        if (k == 'q') std::_Exit(0);
      }
      ::usleep(10000);
    }
    std::_Exit(1);
  }
  ASSERT_NE(read_until(master, "ready\r\n").find("ready"), std::string::npos);
  for (const Case& c : cases) {
    ASSERT_EQ(::write(master, c.typed, std::strlen(c.typed)), static_cast<ssize_t>(std::strlen(c.typed)));
    EXPECT_EQ(read_until(master, c.keys), c.keys) << testing::PrintToString(std::string(c.typed));
  }
  ASSERT_EQ(::write(master, "q", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A program in a background process group of the terminal (as "tool &" from an
// interactive shell) leaves the terminal alone: the key test sees no key, does not make
// the terminal raw, and is never stopped by the terminal for trying.
TEST(ServicesKeys, ABackgroundJobLeavesTheTerminalAlone) {
  int master = -1;
  const pid_t leader = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    termios before{};
    ::tcgetattr(0, &before);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      bool ok = true;
      for (int i = 0; i < 5; ++i) ok = ok && !dos::key_waiting();
      dos::restore_keyboard();
      std::_Exit(ok ? 0 : 1);
    }
    ::setpgid(job, job);
    int status = 0;
    ::waitpid(job, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
      ::kill(job, SIGKILL);
      std::_Exit(3);
    }
    termios after{};
    ::tcgetattr(0, &after);
    if (after.c_lflag != before.c_lflag) std::_Exit(4);
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 5);
  }
  ASSERT_EQ(::write(master, "\x1b", 1), 1);  // a key waits; the job must not read it
  int status = 0;
  ASSERT_EQ(::waitpid(leader, &status, 0), leader);
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: stopped by the terminal, 4: its modes changed";
}

// Caught stop signals are only noted, the first one kept; a signal ignored at the start
// stays ignored; a second one ends the program by that signal.
TEST(ServicesSignals, TheFirstStopSignalIsNotedAndASecondEndsTheProgram) {
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        dos::catch_stop_signals();
        ::raise(SIGHUP);
        if (dos::stop_signal() != 0) std::_Exit(2);
        ::raise(SIGQUIT);
        if (dos::stop_signal() != SIGQUIT || std::string(dos::signal_name(SIGQUIT)) != "SIGQUIT")
          std::_Exit(3);
        ::raise(SIGTERM);
        std::_Exit(4);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
