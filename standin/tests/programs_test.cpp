#include <cstring>

#include "board_fixture.h"
#include "standin/programs.h"

namespace {

using boardtest::BoardTest;
using boardtest::packet;
using boardtest::send;
using Lines = std::vector<std::string>;

class ProgramsTest : public BoardTest {
 protected:
  void put16(uint32_t a, uint16_t v) {
    memory()[a] = static_cast<uint8_t>(v);
    memory()[a + 1] = static_cast<uint8_t>(v >> 8);
  }
  void put32(uint32_t a, uint32_t v) {
    put16(a, static_cast<uint16_t>(v));
    put16(a + 2, static_cast<uint16_t>(v >> 16));
  }
  // A viewer image, mode 1, one AGC_FLAT packet of two triangles, a box and a palette.
  void preview_memory() {
    std::memcpy(memory().data() + 0x8000, board::kPorlentId.data(), board::kPorlentId.size());
    put16(0x8020, 1);
    uint32_t n = 1 + 2 * 12;  // header + 24 data words + end word = n + 1 words; n odd
    put16(0x40004, static_cast<uint16_t>(0x2000 | n));
    put16(0x40004 + 2 * n, 0xBEEF);
    put32(0x40000, 2 * n + 2);
    int16_t box[6] = {-10, -20, -30, 10, 20, 30};
    for (int i = 0; i < 6; ++i) put16(0x2F7F0 + 2 * i, static_cast<uint16_t>(box[i]));
    put16(0x2FC00, 0x0088);
  }
  Lines start(uint32_t entry) {
    size_t mark = log_size();
    EXPECT_EQ(send(h_, packet(2, 0, entry)), 9);
    return log(mark);
  }
  void SetUp() override {
    BoardTest::SetUp();
    h_ = open("KXPIO$");
  }
  int h_ = -1;
};

TEST_F(ProgramsTest, PorlentChecksWhatThePreviewWrote) {
  preview_memory();
  EXPECT_EQ(start(0x8060), (Lines{"KX PACKET 02 0 0x8060", "KX START 0x8060 ZARNOMBER2/PORLENT",
                                  "PROG PORLENT done mode=1 packets=1 triangles=2 bytes=52"}));
  auto st = board::parse_state(file("state"));
  EXPECT_EQ(st.identifier, "ZARNOMBER2/PORLENT");
  EXPECT_EQ(st.entry, 0x8060u);
  EXPECT_TRUE(st.running);
}

TEST_F(ProgramsTest, PorlentLogsEveryFailedCheck) {
  preview_memory();
  put16(0x8020, 3);
  put16(0x40004 + 2 * 25, 0x1234);       // no end word
  put16(0x2F7F0, static_cast<uint16_t>(50));  // min y above max y
  put16(0x2FC00, 0);
  Lines l = start(0x8060);
  EXPECT_EQ(Lines(l.begin() + 2, l.end()),
            (Lines{"PROG PORLENT error mode word 3", "PROG PORLENT error packet at 0x40004 has no end word",
                   "PROG PORLENT error box word 0 50 > 10", "PROG PORLENT error palette entry 0 is 0x0",
                   "PROG PORLENT done mode=3 packets=0 triangles=0 bytes=52"}));
}

TEST_F(ProgramsTest, OtherStartsAreOnlyLogged) {
  preview_memory();
  EXPECT_EQ(start(0x8100), (Lines{"KX PACKET 02 0 0x8100", "KX START 0x8100 ZARNOMBER2/PORLENT"}));
  EXPECT_EQ(start(0x80A0), (Lines{"KX PACKET 02 0 0x80A0", "KX START 0x80A0 ZARNOMBER2/PORLENT"}));
  std::memcpy(memory().data() + 0x8000, "HELLO\0", 6);
  EXPECT_EQ(start(0x8060), (Lines{"KX PACKET 02 0 0x8060", "KX START 0x8060 HELLO"}));
}

TEST_F(ProgramsTest, ClockKeysAndWaitsFollowTheSettings) {
  board::stand_in().shut();
  write("s.txt", "key esc\nkey esc\nend\n");
  config("clock fast\nkey esc after 2\nscript s.txt\n");
  open("KXPIO$");
  int a = dos::time_seconds();
  EXPECT_EQ(dos::time_seconds(), (a + 1) % 60);
  EXPECT_EQ(dos::time_seconds(), (a + 2) % 60);
  dos::note_host_wait(2);
  EXPECT_EQ(log().back(), "HOST WAIT 2");

  int t = open("TGMSCSI$");
  uint8_t k[4];
  ASSERT_EQ(dos::ioctl_receive(t, k, 4), 4);
  uint32_t entry = k[0] | (k[1] << 8) | (k[2] << 16) | (static_cast<uint32_t>(k[3]) << 24);
  dos::TargetRequest r{};
  auto fn = [&](uint8_t f, uint8_t b4) {
    r.b[0] = 2;
    r.b[3] = f;
    r.b[4] = b4;
    r.b[5] = 0;
    r.buffer = k;
    dos::far_call(entry, &r);
  };
  fn(8, 0);  // the script's two key esc lines come with this EVENT, one Esc each
  EXPECT_TRUE(dos::key_waiting());
  EXPECT_EQ(dos::read_key(), 27);
  EXPECT_EQ(dos::read_key(), 27);
  EXPECT_FALSE(dos::key_waiting());
  fn(10, 1);
  EXPECT_FALSE(dos::key_waiting());
  fn(10, 1);  // the second data phase
  EXPECT_EQ(dos::read_key(), 27);
}

}  // namespace
