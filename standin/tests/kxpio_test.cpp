/*
 * Drives the KXPIO$ device through DOS-style control sends and receives and checks return values,
 * board memory and the log. When idle, the device takes a send as a command packet; a write or
 * read packet opens a phase in which sends or receives move the announced bytes, and the device is
 * idle again once they are done or a piece is refused or cut short. A one-byte receive while idle
 * asks for the status. Settings are written before the open that has to obey them.
 */
#include <cstring>

#include "board_fixture.h"

namespace {

using boardtest::BoardTest;
using boardtest::packet;
using boardtest::send;
using Lines = std::vector<std::string>;

class KxPioTest : public BoardTest {};

TEST_F(KxPioTest, WriteAndReadGoInPiecesOfAtMost16K) {
  int h = open("kxpio$");
  ASSERT_GE(h, 5);
  // 16385 bytes are one more than a piece may carry, so the transfer takes a piece of 16384 and
  // one of 1, the second continuing where the first stopped.
  std::vector<uint8_t> data(0x4001);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(send(h, packet(4, 0x4001, 0x40000)), 9);
  EXPECT_EQ(dos::ioctl_send(h, data.data(), 0x4000), 0x4000);
  EXPECT_EQ(dos::ioctl_send(h, data.data() + 0x4000, 1), 1);
  EXPECT_EQ(std::memcmp(memory().data() + 0x40000, data.data(), data.size()), 0);

  std::vector<uint8_t> back(0x4001);
  EXPECT_EQ(send(h, packet(3, 0x4001, 0x40000)), 9);
  EXPECT_EQ(dos::ioctl_receive(h, back.data(), 0x4000), 0x4000);
  EXPECT_EQ(dos::ioctl_receive(h, back.data() + 0x4000, 1), 1);
  EXPECT_EQ(back, data);

  // A zero-length write is the packet alone; the empty piece after it moves nothing.
  EXPECT_EQ(send(h, packet(4, 0, 0x8000)), 9);
  // This logs no SEND line, and the device is idle again, so the next send is read as a packet.
  EXPECT_EQ(dos::ioctl_send(h, data.data(), 0), 0);
  // The area codes act as 3 and 4; the stream drops sends and reads zeros.
  EXPECT_EQ(send(h, packet(6, 2, 0x100)), 9);
  EXPECT_EQ(dos::ioctl_send(h, "\x12\x34", 2), 2);
  EXPECT_EQ(memory()[0x101], 0x34);
  EXPECT_EQ(send(h, packet(15, 3)), 5);
  uint8_t z[3] = {9, 9, 9};
  EXPECT_EQ(dos::ioctl_receive(h, z, 3), 3);
  EXPECT_EQ(z[0] | z[1] | z[2], 0);
  EXPECT_EQ(send(h, packet(16)), 1);
  uint8_t rec[20];
  // 20 bytes are asked for, but the record is 14 long; the log shows RECV 14 and no SHORT line.
  EXPECT_EQ(dos::ioctl_receive(h, rec, 20), 14);

  EXPECT_EQ(log(), (Lines{"KX PACKET 04 16385 0x40000", "KX SEND 16384", "KX SEND 1",
                          "KX PACKET 03 16385 0x40000", "KX RECV 16384", "KX RECV 1",
                          "KX PACKET 04 0 0x8000", "KX PACKET 06 2 0x100", "KX SEND 2",
                          "KX PACKET 0F 3 -", "KX RECV 3", "KX PACKET 10 - -", "KX RECV 14"}));
}

TEST_F(KxPioTest, StatusFormsFollowTheProgramAndTheSettings) {
  int h = open("KXPIO$");
  uint8_t b = 0xEE;
  EXPECT_EQ(dos::ioctl_receive(h, &b, 1), 0);  // halted: no byte
  EXPECT_EQ(send(h, packet(2, 0, 0x8100)), 9);
  EXPECT_EQ(dos::ioctl_receive(h, &b, 1), 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(send(h, packet(1)), 5);
  EXPECT_EQ(dos::ioctl_receive(h, &b, 1), 0);
  EXPECT_EQ(send(h, packet(2, 0, 0x8100)), 9);
  EXPECT_EQ(send(h, packet(0)), 5);
  EXPECT_EQ(dos::ioctl_receive(h, &b, 1), 0);
  EXPECT_EQ(log(), (Lines{"KX STATUS none", "KX PACKET 02 0 0x8100", "KX START 0x8100 -",
                          "KX STATUS 01", "KX PACKET 01 0 -", "KX HALT", "KX STATUS none",
                          "KX PACKET 02 0 0x8100", "KX START 0x8100 -", "KX PACKET 00 0 -",
                          "KX RESET", "KX STATUS none"}));
  // Reset clears running but keeps the last entry address in the state file.
  auto st = board::parse_state(file("state"));
  EXPECT_FALSE(st.running);
  EXPECT_EQ(st.entry, 0x8100u);

  for (auto [setting, byte] : {std::pair{"busy", 1}, std::pair{"status zero", 0}}) {
    board::stand_in().shut();
    config(std::string(setting) + "\n");
    int h2 = open("KXPIO$");
    EXPECT_EQ(send(h2, packet(1)), 5);
    b = 0xEE;
    // Without a setting a halted board gives no byte; busy makes it 1 and status zero makes it 0,
    // and a leftover 0xEE would show that no byte was written.
    EXPECT_EQ(dos::ioctl_receive(h2, &b, 1), 1) << setting;
    EXPECT_EQ(b, byte) << setting;
  }
}

TEST_F(KxPioTest, ProtocolFaultsAreRefusedAndLeaveTheDeviceIdle) {
  int h = open("KXPIO$");
  uint8_t buf[0x4001] = {};
  struct Case {
    std::vector<uint8_t> setup;  // a packet that opens a phase, or none
    bool is_send;
    uint32_t count;
    const char* line;
  } cases[] = {
      {{}, false, 2, "KX PROTOCOL idle receive of 2 bytes"},
      {packet(3, 4, 0), true, 4, "KX PROTOCOL send in a read phase"},
      {packet(4, 4, 0), false, 4, "KX PROTOCOL receive in a write phase"},
      {packet(4, 4, 0), true, 5, "KX PROTOCOL piece too large"},
      {packet(4, 0x8000, 0), true, 0x4001, "KX PROTOCOL piece too large"},
      {packet(16), true, 1, "KX PROTOCOL send in a status phase"},
  };
  // Two limits apply to a piece: 5 bytes exceed the 4 announced, and 0x4001 exceed 16K although
  // 0x8000 were announced. Breaking either one drops the phase.
  for (const Case& c : cases) {
    size_t mark = log_size();
    if (!c.setup.empty()) {
      ASSERT_EQ(send(h, c.setup), static_cast<int32_t>(c.setup.size()));
    }
    int32_t r = c.is_send ? dos::ioctl_send(h, buf, c.count) : dos::ioctl_receive(h, buf, c.count);
    EXPECT_EQ(r, 0) << c.line;
    Lines l = log(mark);
    EXPECT_EQ(l.back(), c.line);
    // Idle again: the next send is a packet.
    EXPECT_EQ(send(h, packet(1)), 5) << c.line;
  }
  // Packets of the wrong length and unknown codes are refused, not acted on.
  size_t mark = log_size();
  // Code 4 needs 9 bytes and code 1 needs 5. The log writes codes in hex, so 17 appears as 11.
  EXPECT_EQ(send(h, {4, 0, 0, 0, 0}), 0);
  EXPECT_EQ(send(h, {1, 0, 0, 0, 0, 0, 0, 0, 0}), 0);
  EXPECT_EQ(send(h, {17}), 0);
  EXPECT_EQ(log(mark), (Lines{"KX PROTOCOL packet of 5 bytes for code 04",
                              "KX PROTOCOL packet of 9 bytes for code 01",
                              "KX PROTOCOL unknown code 11"}));
}

TEST_F(KxPioTest, AccessPastTheEndOfMemoryIsShort) {
  int h = open("KXPIO$");
  uint8_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The packet itself is accepted; the range is checked when data moves. From 0xFFFFFD three of
  // the eight bytes fit, so the last byte of memory gets buf[2], which is 3.
  EXPECT_EQ(send(h, packet(4, 8, board::kMemorySize - 3)), 9);
  EXPECT_EQ(dos::ioctl_send(h, buf, 8), 3);
  EXPECT_EQ(memory()[board::kMemorySize - 1], 3);
  EXPECT_EQ(send(h, packet(3, 8, 0xFFFFFFF0u)), 9);
  EXPECT_EQ(dos::ioctl_receive(h, buf, 8), 0);
  EXPECT_EQ(log(), (Lines{"KX PACKET 04 8 0xFFFFFD", "KX SHORT 8 3", "KX PACKET 03 8 0xFFFFFFF0",
                          "KX SHORT 8 0"}));
}

TEST_F(KxPioTest, ShortSendShortensTheNthSendOfAtLeastOneByte) {
  // Send 1 the packet, send 2 the piece: the piece moves one byte less and ends the
  // command; send 4 (the third counted, after an empty send) is a packet not acted on.
  config("short-send 2\n");
  int h = open("KXPIO$");
  uint8_t d[4] = {0xA1, 0xA2, 0xA3, 0xA4};
  EXPECT_EQ(send(h, packet(4, 4, 0x1000)), 9);
  EXPECT_EQ(dos::ioctl_send(h, d, 0), 0);
  EXPECT_EQ(dos::ioctl_send(h, d, 4), 3);
  EXPECT_EQ(send(h, packet(2, 0, 0x8100)), 9);  // idle again: a packet
  EXPECT_EQ(memory()[0x1002], 0xA3);
  // The byte held back leaves the zero that was in memory.
  EXPECT_EQ(memory()[0x1003], 0);
  board::stand_in().shut();
  config("short-send 1\n");
  h = open("KXPIO$");
  // Counting starts again with the new open, so the first send, this 5-byte packet, loses a byte
  // and the halt is dropped.
  EXPECT_EQ(send(h, packet(1)), 4);
  uint8_t b;
  EXPECT_EQ(dos::ioctl_receive(h, &b, 1), 1);  // the halt was not acted on: still running
  Lines l = log();
  EXPECT_EQ(Lines(l.begin(), l.begin() + 4),
            (Lines{"KX PACKET 04 4 0x1000", "KX SHORT 4 3", "KX PACKET 02 0 0x8100",
                   "KX START 0x8100 -"}));
  EXPECT_EQ(Lines(l.begin() + 4, l.end()), (Lines{"KX SHORT 5 4", "KX STATUS 01"}));
}

TEST_F(KxPioTest, FailStartRefusesStartPackets) {
  config("fail-start\n");
  int h = open("KXPIO$");
  // A refused start returns 0 and logs no PACKET line, and the board stays halted.
  EXPECT_EQ(send(h, packet(2, 0, 0x8060)), 0);
  uint8_t b;
  EXPECT_EQ(dos::ioctl_receive(h, &b, 1), 0);
  EXPECT_EQ(log(), (Lines{"KX PROTOCOL start refused", "KX STATUS none"}));
}

TEST_F(KxPioTest, LogNumbersContinueAcrossRuns) {
  int h = open("KXPIO$");
  EXPECT_EQ(send(h, packet(1)), 5);
  dos::handle_close(h);
  board::stand_in().shut();
  h = open("KXPIO$");
  EXPECT_EQ(send(h, packet(1)), 5);
  // Each run logs two lines, the packet and its halt.
  EXPECT_EQ(log().size(), 4u);  // log() checks each line's number
}

}  // namespace
