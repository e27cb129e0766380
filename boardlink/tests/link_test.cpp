// The fatal board link against a recording device: what it sends on open, the busy
// test and status forms, its failure messages with exit status 1, and the exit paths.
#include "boardlink/dos_utils.h"
#include "boardlink/exit_path.h"
#include "boardlink/link.h"
#include "boardlink/tests/support.h"

namespace boardlink {
namespace {

using boardlink_test::exit_code_of;
using boardlink_test::FakeBoardTest;
using Bytes = std::vector<uint8_t>;

// The exit under test is a C++ exception that exit_code_of catches, so run always gets back to
// collect the captured text. A call that returns normally gives code -1, which no failure test
// accepts.
class LinkTest : public FakeBoardTest {
 protected:
  // Runs f, returning its exit code and what it printed on the standard output.
  template <typename F>
  std::pair<int, std::string> run(F&& f) {
    testing::internal::CaptureStdout();
    const int code = exit_code_of(f);
    return {code, testing::internal::GetCapturedStdout()};
  }
};

TEST_F(LinkTest, OpenHaltsAndAsksStatusOnce) {
  // The queued entry is an empty receive, so the status read moves 0 bytes. With nothing queued
  // the fake would deliver a zero byte, which counts as busy and ends the open.
  board.receives = {Bytes{}};  // no status byte: the board is idle
  board_open();
  board_open();  // already open: nothing more
  ASSERT_EQ(board.calls.size(), 2u);
  EXPECT_EQ(board.calls[0].bytes, (Bytes{1, 0, 0, 0, 0}));
  EXPECT_FALSE(board.calls[1].send);
  EXPECT_EQ(board.calls[1].asked, 1u);
  EXPECT_TRUE(link_state().open);
  board_close();
  board_close();
  EXPECT_FALSE(link_state().open);
}

TEST_F(LinkTest, OpenResetSendsResetWaitsThenHalts) {
  board.receives = {Bytes{}};
  board_open_reset();
  ASSERT_EQ(board.calls.size(), 3u);
  EXPECT_EQ(board.calls[0].bytes, (Bytes{0, 0, 0, 0, 0}));
  EXPECT_EQ(board.calls[1].bytes, (Bytes{1, 0, 0, 0, 0}));
  // One wait of 2 is recorded. The fake only notes the wait, so the test takes no real time.
  EXPECT_EQ(board.waits, std::vector<uint32_t>{2});
}

TEST_F(LinkTest, StatusForms) {
  struct Case {
    Bytes delivered;
    // No byte at all means idle (0), a nonzero byte comes back unsigned (0x80 gives 128, not
    // -128), and a delivered zero byte becomes -1 so that it can't be mistaken for idle.
    int16_t status;
  } cases[] = {{{}, 0}, {{0x01}, 1}, {{0x80}, 0x80}, {{0x00}, -1}};
  board.receives = {Bytes{}};
  board_open();
  for (const Case& c : cases) {
    board.receives = {c.delivered};
    EXPECT_EQ(board_status(), c.status);
  }
}

TEST_F(LinkTest, FailuresPrintTheirMessageAndExitWithOne) {
  struct Case {
    const char* what;
    bool open_first;
    std::function<void(fake::FakeBoard&)> arrange;
    std::function<void()> act;
    const char* message;
  };
  // Static, so the captureless lambdas below can use it.
  static uint8_t data[16] = {};
  // short_call counts from 0 over the whole board. A successful board_open uses call 0 (halt) and
  // call 1 (status), so the first send of act is call 2. For board_write that is the packet, and
  // call 3 is the data: 15 of 16 bytes move.
  const Case cases[] = {
      {"no driver", false, [](fake::FakeBoard& b) { b.kx_installed = false; }, [] { board_open(); },
       "KXPIO.SYSが組み込まれていません\n"},
      {"busy", false, [](fake::FakeBoard& b) { b.receives = {Bytes{1}}; }, [] { board_open(); },
       "KX-3Dが動作中です。KX-3Dへのプログラム転送ができません\n"},
      {"status zero", false, [](fake::FakeBoard& b) { b.receives = {Bytes{0}}; }, [] { board_open(); },
       "KX-3Dが動作中です。KX-3Dへのプログラム転送ができません\n"},
      {"short packet", true, [](fake::FakeBoard& b) { b.short_call = 2; },
       [] { board_write(0x8000, 16, data); }, "KX-3Dへのバイナリデータ転送に失敗しました\n"},
      {"short data", true, [](fake::FakeBoard& b) { b.short_call = 3; },
       [] { board_write(0x8000, 16, data); }, "KX-3Dへのバイナリデータ転送に失敗しました\n"},
      {"failed start", true, [](fake::FakeBoard& b) { b.short_call = 2; },
       [] { board_start(0x8100); }, "KX-3Dの起動に失敗しました\n"},
      {"short halt", true, [](fake::FakeBoard& b) { b.short_call = 2; }, [] { board_halt(); },
       "KX-3Dへのバイナリデータ転送に失敗しました\n"},
      {"short reset", true, [](fake::FakeBoard& b) { b.short_call = 2; }, [] { board_reset(); },
       "KX-3Dへのバイナリデータ転送に失敗しました\n"},
      {"short halt of the opening", false, [](fake::FakeBoard& b) { b.short_call = 0; },
       [] { board_open(); }, "KX-3Dへのバイナリデータ転送に失敗しました\n"},
      {"no target driver", false, [](fake::FakeBoard& b) { b.tg_installed = false; },
       [] { target_connect(); }, "TGKX.SYSが組み込まれていません\n"},
      {"entry of 3 bytes", false, [](fake::FakeBoard& b) { b.entry = {1, 2, 3}; },
       [] { target_connect(); }, "TGKX.SYSの接続に失敗しました\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boardlink_test::reset_board_link();
    // Assigning keeps the object's address, so the installed driver goes on using this board.
    board = fake::FakeBoard{};
    board.receives = {Bytes{}};
    if (c.open_first) board_open();
    // Arranged only after the optional open, so the fault hits act and not the setup. Where act
    // does the opening itself, arrange may replace the idle receive queued above.
    c.arrange(board);
    const auto [code, out] = run(c.act);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, c.message);
    EXPECT_FALSE(link_state().open);  // the exit path closed the device
  }
}

TEST_F(LinkTest, WriteOfZeroSendsPacketAndEmptyWrite) {
  board.receives = {Bytes{}};
  board_open();
  board.calls.clear();
  board_write(0x2FC00, 0, nullptr);
  ASSERT_EQ(board.calls.size(), 2u);
  // The last four bytes are the address, low byte first: 0x2FC00 gives 00 FC 02 00.
  EXPECT_EQ(board.calls[0].bytes, (Bytes{4, 0, 0, 0, 0, 0, 0xFC, 2, 0}));
  EXPECT_EQ(board.calls[1].asked, 0u);
}

TEST_F(LinkTest, WriteIsOneSendOfTheWholeCount) {
  board.receives = {Bytes{}};
  board_open();
  board.calls.clear();
  static uint8_t data[0x4000] = {};
  board_write(0x8000, 0x4000, data);
  ASSERT_EQ(board.calls.size(), 2u);
  EXPECT_EQ(board.calls[1].asked, 0x4000u);
}

TEST_F(LinkTest, MovieVariantResetsOnTheWayOutAndNamesTheProgramTransfer) {
  // Set in the test body because SetUp has already put the link state back to its defaults.
  link_state().variant = LinkVariant::Movie;
  board.receives = {Bytes{}};
  board_open_reset();
  // The next call is the packet and the one after it the data. With 3 calls made by the open,
  // short_call is 4, and 7 of the 8 data bytes move.
  board.short_call = static_cast<int>(board.calls.size()) + 1;
  static uint8_t data[8] = {};
  const auto [code, out] = run([] { board_write(0x8000, 8, data); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "KX-3Dへのプログラム転送に失敗しました\n");
  EXPECT_EQ(board.calls.back().bytes, (Bytes{0, 0, 0, 0, 0}));  // reset before the close
}

// A reset the board does not take fails the run once; the failure exit's own reset is
// tried again and its result left alone.
TEST_F(LinkTest, MovieVariantResetNotTakenEndsTheRunOnce) {
  link_state().variant = LinkVariant::Movie;
  board.receives = {Bytes{}};
  board_open_reset();
  const size_t before = board.calls.size();
  // The next call, the reset itself, moves 4 of its 5 bytes. The exit path's reset has the
  // following index and goes through whole.
  board.short_call = static_cast<int>(before);
  const auto [code, out] = run([] { board_reset(); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "KX-3Dへのプログラム転送に失敗しました\n");
  // Exactly two more calls: the reset that failed and the one on the way out. More would mean that
  // the failure exit had started itself again.
  ASSERT_EQ(board.calls.size(), before + 2);
  EXPECT_EQ(board.calls.back().bytes, (Bytes{0, 0, 0, 0, 0}));
}

TEST_F(LinkTest, MovieVariantFailureBeforeOpenSendsNoReset) {
  link_state().variant = LinkVariant::Movie;
  board.kx_installed = false;
  const auto [code, out] = run([] { board_open_reset(); });
  EXPECT_EQ(code, 1);
  // The open fails at the driver check, so neither the open nor the exit path may send anything.
  EXPECT_TRUE(board.calls.empty());
}

TEST_F(LinkTest, FatalExitWithoutMessagePrintsNothing) {
  const auto [code, out] = run([] { fatal_exit(); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "");
}

TEST_F(LinkTest, EscapeEndsWithResetOtherKeysAreDropped) {
  board.receives = {Bytes{}};
  board_open();
  // Must return here: an exit would throw out of the test body and fail it.
  check_escape();  // no key waiting
  board.esc_keys = 1;
  const auto [code, out] = run([] { check_escape(); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "ESC key is hit.\n");
  // The reset is sent here without the Movie variant being set.
  EXPECT_EQ(board.calls.back().bytes, (Bytes{0, 0, 0, 0, 0}));
}

// The folder is kept up to its last slash or backslash, and the file name comes from the
// arguments, so YALLIK.EXE gives yallik.txt in lower case. A path without a folder gives the bare
// name.
TEST(ProgramDirPath, TakesTheProgramsFolder) {
  EXPECT_EQ(program_dir_path("/opt/kx/bin/drommel", "drommel", ".bin"),
            "/opt/kx/bin/drommel.bin");
  EXPECT_EQ(program_dir_path("C:\\KX\\YALLIK.EXE", "yallik", ".txt"), "C:\\KX\\yallik.txt");
  EXPECT_EQ(program_dir_path("hasmor", "hasmor", ".bin"), "hasmor.bin");
}

}  // namespace
}  // namespace boardlink
