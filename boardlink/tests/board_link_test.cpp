// The board I/O library and the board link against the board stand-in: the protocol
// as board.log records it, and the link's failures as the stand-in's settings cause
// them, with their messages and exit status.
#include <cstdlib>

#include "boardlink/exit_path.h"
#include "boardlink/link.h"
#include "boardlink/pio.h"
#include "boardlink/target.h"
#include "boardlink/tests/support.h"
#include "standin/tests/board_fixture.h"

namespace boardlink {
namespace {

using Lines = std::vector<std::string>;

// Comparisons here are of whole logs, so kx_lines() drops the target driver's "TG " lines and
// keeps the rest in order. With position 0, rfind matches only at the start of a line.
class BoardLinkTest : public boardlink_test::StandInLinkTest {
 protected:
  Lines kx_lines(size_t from = 0) {
    Lines out;
    for (const auto& l : log(from))
      if (l.rfind("TG ", 0) != 0) out.push_back(l);
    return out;
  }
};

TEST_F(BoardLinkTest, LibraryProtocolAsTheBoardSeesIt) {
  config("clock fast\n");
  const int h = open("KXPIO$");
  ASSERT_GE(h, 0);
  // 0x4001 is one byte more than a single send carries, so the first write must split into 16384
  // and 1 under one packet that announces 16385. The write of exactly 0x4000 shows that no empty
  // send follows, and the write of 0 that the packet goes out alone.
  std::vector<uint8_t> data(0x4001, 0x5A), in(6);
  uint8_t record[14];
  EXPECT_EQ(pio_halt(h), 0);
  EXPECT_EQ(pio_write_memory(h, 0x8000, 0x4001, data.data()), 0);
  EXPECT_EQ(pio_write_memory(h, 0x8000, 0x4000, data.data()), 0);
  EXPECT_EQ(pio_write_memory(h, 0x9000, 0, data.data()), 0);
  // The count is in two-byte units: 3 asks for the 6 bytes that `in` holds and that the log shows
  // received.
  EXPECT_EQ(pio_read_area2(h, 0x8000, 3, in.data()), 0);
  EXPECT_EQ(pio_status(h), -1);  // halted: no byte
  EXPECT_EQ(pio_start(h, 0x8100), 0);
  EXPECT_EQ(pio_status(h), 1);
  EXPECT_EQ(pio_status_record(h, record), 0);
  EXPECT_EQ(pio_stream_write(h, 3, data.data()), 0);
  EXPECT_EQ(pio_reset(h), 0);
  EXPECT_EQ(in, std::vector<uint8_t>(6, 0x5A));
  // The log must match line for line, so a reordered, added or missing transfer fails the test.
  // The 32 letters Z are the 0x5A fill bytes as text.
  EXPECT_EQ(kx_lines(), (Lines{"KX PACKET 01 0 -", "KX HALT",
                               "KX PACKET 04 16385 0x8000", "KX SEND 16384", "KX SEND 1",
                               "KX PACKET 04 16384 0x8000", "KX SEND 16384",
                               "KX PACKET 04 0 0x9000",
                               "KX PACKET 07 6 0x8000", "KX RECV 6",
                               "KX STATUS none",
                               "KX PACKET 02 0 0x8100", "KX START 0x8100 " + std::string(32, 'Z'),  // what lies at 0x8000
                               "KX STATUS 01",
                               "KX PACKET 10 - -", "KX RECV 14",
                               "KX PACKET 0F 3 -", "KX SEND 3",
                               "KX PACKET 00 0 -", "KX RESET", "HOST WAIT 2"}));
}

// Two calls leave a single reset, wait, halt and status sequence, so the second must add nothing
// to the log.
TEST_F(BoardLinkTest, OpenResetWaitsOnTheSettableClock) {
  config("clock fast\n");
  board_open_reset();
  board_open_reset();
  EXPECT_EQ(kx_lines(), (Lines{"KX PACKET 00 0 -", "KX RESET", "HOST WAIT 2",
                               "KX PACKET 01 0 -", "KX HALT", "KX STATUS none"}));
}

TEST_F(BoardLinkTest, FailuresCausedByTheBoardsSettings) {
  struct Case {
    const char* config;  // nullptr: no board folder at all
    std::function<void()> act;
    // A null message marks a case that must succeed: the action returns, nothing is printed and
    // the exit code helper gives -1 instead of 1.
    const char* message;
  };
  // Static storage lets the lambdas below use the array without capturing it.
  static uint8_t data[64] = {};
  const Case cases[] = {
      {nullptr, [] { board_open(); }, "KXPIO.SYSが組み込まれていません\n"},
      {nullptr, [] { target_connect(); }, "TGKX.SYSが組み込まれていません\n"},
      {"tg absent\n", [] { target_connect(); }, "TGKX.SYSが組み込まれていません\n"},
      {"tg entry-bytes 3\n", [] { target_connect(); }, "TGKX.SYSの接続に失敗しました\n"},
      {"tg entry-bytes 5\n", [] { target_connect(); }, nullptr},  // 4 asked, 4 given
      {"busy\n", [] { board_open(); },
       "KX-3Dが動作中です。KX-3Dへのプログラム転送ができません\n"},
      {"status zero\n", [] { board_open(); },
       "KX-3Dが動作中です。KX-3Dへのプログラム転送ができません\n"},
      {"short-send 2\n", [] { board_open(); board_write(0x8000, 64, data); },
       "KX-3Dへのバイナリデータ転送に失敗しました\n"},
      {"short-send 3\n", [] { board_open(); board_write(0x8000, 64, data); },
       "KX-3Dへのバイナリデータ転送に失敗しました\n"},
      {"fail-start\n", [] { board_open(); board_start(0x8100); },
       "KX-3Dの起動に失敗しました\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config ? c.config : "no board");
    exit_cleanup();
    boardlink_test::reset_board_link();
    board::stand_in().shut();
    if (c.config) {
      ::setenv("KX3D_BOARD", dir.c_str(), 1);
      config(c.config);
    } else {
      ::unsetenv("KX3D_BOARD");
    }
    // Capture begins after the setup, so the text compared is only what the action and its exit
    // path print.
    testing::internal::CaptureStdout();
    const int code = boardlink_test::exit_code_of(c.act);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, c.message ? 1 : -1);
    EXPECT_EQ(out, c.message ? c.message : "");
    if (c.message) {
      // A fatal exit must also leave the link marked closed. The successful case is left out, as
      // it does not go through the exit path.
      EXPECT_FALSE(link_state().open);
    }
  }
}

}  // namespace
}  // namespace boardlink
