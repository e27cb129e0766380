/*
 * Exercises the file handles, directory search, paragraph memory, device names and keyboard
 * services with no board driver installed. File tests work on absolute paths inside a temporary
 * folder, so the current folder is left alone. The keyboard tests run in child processes, because
 * the keyboard state belongs to the process, and report back through the exit code.
 */
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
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
  auto w = dos::find_first(dir_ + "/*.BIN");
  ASSERT_TRUE(w.has_value());
  // The search gives the spelling on disk, not the one in the pattern.
  EXPECT_EQ(w->name, "Data.Bin");
  // Without a wildcard the path may name a folder itself.
  auto d = dos::find_first(dir_);
  ASSERT_TRUE(d.has_value());
  EXPECT_TRUE(d->directory);
  EXPECT_FALSE(dos::find_first(dir_ + "/x*.bin").has_value());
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

}  // namespace
