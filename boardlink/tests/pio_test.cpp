// The quiet board I/O library against a recording device: the bytes of every packet,
// the cut of data phases into pieces, and the -1 results of short transfers.
#include <functional>
#include <numeric>

#include "boardlink/pio.h"
#include "boardlink/tests/support.h"
#include "platform/dos/services.h"

namespace boardlink {
namespace {

using boardlink_test::FakeBoardTest;
using Bytes = std::vector<uint8_t>;

// Base for the tests of the calls that report failure by their result. The handle is opened after
// the base SetUp and closed before the base TearDown, so it stays within the life of the base
// fixture.
class PioTest : public FakeBoardTest {
 protected:
  void SetUp() override {
    FakeBoardTest::SetUp();
    handle = dos::handle_open("kxpio$", dos::Access::ReadWrite);
    // A failure here skips the test body, but TearDown still runs.
    ASSERT_GE(handle, 0);
  }
  void TearDown() override {
    dos::handle_close(handle);
    FakeBoardTest::TearDown();
  }
  int handle = -1;
};

// The i / 256 term shifts each block of 256 bytes by one, so the pattern does not repeat at a
// piece boundary: byte 0 is 0 and byte 0x4000 is 64. A piece sent twice or out of place would
// show.
Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return b;
}

struct PacketCase {
  const char* what;
  std::function<int16_t(int)> op;
  Bytes packet;                 // the first send
  std::vector<uint32_t> pieces; // the sizes of the data-phase calls that follow
  bool data_sent;               // the pieces are sends (else receives)
};

TEST_F(PioTest, PacketsAndPiecesOfEveryOperation) {
  // 0x8001 bytes make two full pieces of 0x4000 and one of a single byte. Static storage lets the
  // lambdas use both buffers without a capture.
  static Bytes data = pattern(0x8001);
  static Bytes in(0x8001);
  // A packet is a command byte, a four-byte count and, except for halt and the streams, a
  // four-byte address, both low byte first. The area calls take words but send bytes: 0x2001 words
  // become 0x4002 bytes, cut into 0x4000 and 2, while the address is not scaled. A count of 0 ends
  // after the packet, unlike board_write. Both stream directions use command 15 and differ in the
  // calls that follow.
  const PacketCase cases[] = {
      {"halt", [](int h) { return pio_halt(h); }, {1, 0, 0, 0, 0}, {}, true},
      {"start", [](int h) { return pio_start(h, 0x8060); },
       {2, 0, 0, 0, 0, 0x60, 0x80, 0, 0}, {}, true},
      {"write 0x4000", [](int h) { return pio_write_memory(h, 0x40004, 0x4000, data.data()); },
       {4, 0, 0x40, 0, 0, 4, 0, 4, 0}, {0x4000}, true},
      {"write 0x4001", [](int h) { return pio_write_memory(h, 0x12345678, 0x4001, data.data()); },
       {4, 1, 0x40, 0, 0, 0x78, 0x56, 0x34, 0x12}, {0x4000, 1}, true},
      {"write 0", [](int h) { return pio_write_memory(h, 0x8000, 0, data.data()); },
       {4, 0, 0, 0, 0, 0, 0x80, 0, 0}, {}, true},
      {"read 0x8001", [](int h) { return pio_read_memory(h, 0x2FC00, 0x8001, in.data()); },
       {3, 1, 0x80, 0, 0, 0, 0xFC, 2, 0}, {0x4000, 0x4000, 1}, false},
      {"read 0", [](int h) { return pio_read_memory(h, 0x10, 0, in.data()); },
       {3, 0, 0, 0, 0, 0x10, 0, 0, 0}, {}, false},
      {"area 3 read of 3 words", [](int h) { return pio_read_area3(h, 0x101, 3, in.data()); },
       {9, 6, 0, 0, 0, 1, 1, 0, 0}, {6}, false},
      {"area 1 write", [](int h) { return pio_write_area1(h, 0x200, 2, data.data()); },
       {6, 4, 0, 0, 0, 0, 2, 0, 0}, {4}, true},
      {"area 5 write", [](int h) { return pio_write_area5(h, 0x200, 0x2001, data.data()); },
       {14, 2, 0x40, 0, 0, 0, 2, 0, 0}, {0x4000, 2}, true},
      {"stream write", [](int h) { return pio_stream_write(h, 0x4001, data.data()); },
       {15, 1, 0x40, 0, 0}, {0x4000, 1}, true},
      {"stream read", [](int h) { return pio_stream_read(h, 5, in.data()); },
       {15, 5, 0, 0, 0}, {5}, false},
  };
  for (const PacketCase& c : cases) {
    SCOPED_TRACE(c.what);
    board.calls.clear();
    ASSERT_EQ(c.op(handle), 0);
    // Fatal on a mismatch, because the loop below indexes calls by the expected pieces.
    ASSERT_EQ(board.calls.size(), 1 + c.pieces.size());
    EXPECT_TRUE(board.calls[0].send);
    EXPECT_EQ(board.calls[0].bytes, c.packet);
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(board.calls[1 + i].send, c.data_sent);
      EXPECT_EQ(board.calls[1 + i].asked, c.pieces[i]);
    }
  }
}

TEST_F(PioTest, PiecesCarryConsecutiveParts) {
  const Bytes data = pattern(0x4001);
  ASSERT_EQ(pio_write_memory(handle, 0, 0x4001, data.data()), 0);
  EXPECT_EQ(board.sent_after(1), data);

  Bytes first(0x4000, 0xA1), second(1, 0xB2), in(0x4001);
  board.calls.clear();
  board.receives = {first, second};
  ASSERT_EQ(pio_read_memory(handle, 0, 0x4001, in.data()), 0);
  // The last byte of the first piece and the first byte of the second: the destination must
  // advance by 0x4000 between receives.
  EXPECT_EQ(in[0x3FFF], 0xA1);
  EXPECT_EQ(in[0x4000], 0xB2);
}

TEST_F(PioTest, ShortTransfersEndTheOperationAtOnce) {
  const Bytes data = pattern(0xC000);
  board.short_call = 0;  // the packet
  EXPECT_EQ(pio_write_memory(handle, 0, 0xC000, data.data()), -1);
  EXPECT_EQ(board.calls.size(), 1u);

  board.calls.clear();
  // Call 0 is the packet and 0xC000 bytes are three pieces, so stopping at call 2 leaves three
  // calls and not four.
  board.short_call = 2;  // the second piece: the third is never sent
  EXPECT_EQ(pio_write_memory(handle, 0, 0xC000, data.data()), -1);
  EXPECT_EQ(board.calls.size(), 3u);

  board.calls.clear();
  board.short_call = 0;
  EXPECT_EQ(pio_halt(handle), -1);
  board.calls.clear();
  EXPECT_EQ(pio_reset(handle), -1);
  EXPECT_TRUE(board.waits.empty());  // no wait after a refused reset

  board.calls.clear();
  // Turns the shortening off; the script now causes the failure, with 3 bytes for a read of 4.
  board.short_call = -1;
  Bytes in(4);
  board.receives = {Bytes{1, 2, 3}};
  EXPECT_EQ(pio_read_memory(handle, 0, 4, in.data()), -1);
}

TEST_F(PioTest, StatusForms) {
  // A zero byte is a valid status here and a missing byte is the failure; 0xFF stays 255, distinct
  // from -1.
  board.receives = {Bytes{0}, Bytes{0x01}, Bytes{}, Bytes{0xFF}};
  EXPECT_EQ(pio_status(handle), 0);
  EXPECT_EQ(pio_status(handle), 1);
  EXPECT_EQ(pio_status(handle), -1);
  EXPECT_EQ(pio_status(handle), 255);
  for (const fake::Call& c : board.calls) {
    EXPECT_FALSE(c.send);  // no packet before a status byte
    EXPECT_EQ(c.asked, 1u);
  }

  uint8_t record[14];
  board.calls.clear();
  board.receives = {Bytes(14, 0x5A)};
  EXPECT_EQ(pio_status_record(handle, record), 0);
  ASSERT_EQ(board.calls.size(), 2u);
  // This request is the command byte alone, with no count after it.
  EXPECT_EQ(board.calls[0].bytes, Bytes{16});
  EXPECT_EQ(board.calls[1].asked, 14u);
  EXPECT_EQ(record[13], 0x5A);
  board.receives = {Bytes(13, 0)};
  EXPECT_EQ(pio_status_record(handle, record), -1);
}

TEST_F(PioTest, ResetWaitsTwoSecondsAndWaitsCountChanges) {
  ASSERT_EQ(pio_reset(handle), 0);
  ASSERT_EQ(board.calls.size(), 1u);
  EXPECT_EQ(board.calls[0].bytes, (Bytes{0, 0, 0, 0, 0}));
  EXPECT_EQ(board.waits, std::vector<uint32_t>{2});

  // The fake clock advances at every read: each second is one read to start and one
  // that sees the change.
  const int before = board.seconds;
  pio_wait_seconds(3);
  // Three seconds at two reads each. The difference is taken from before because the reset may
  // have read the clock too; the fake clock wraps at 60.
  EXPECT_EQ(board.seconds, before + 6);
  EXPECT_EQ(board.waits.back(), 3u);
}

TEST_F(PioTest, AHandleThatIsNotOpenFails) {
  uint8_t b[4] = {};
  EXPECT_EQ(pio_halt(-1), -1);
  EXPECT_EQ(pio_write_memory(1234, 0, 4, b), -1);
  EXPECT_EQ(pio_status(-1), -1);
  // -1 from pio_status could also mean that no byte came, so the empty call list is what proves
  // the handle was refused before the device was reached.
  EXPECT_TRUE(board.calls.empty());
}

}  // namespace
}  // namespace boardlink
