#include <algorithm>
#include <cstring>

#include "board_fixture.h"
#include "standin/target.h"

namespace {

using boardtest::BoardTest;
using Lines = std::vector<std::string>;

// The host's side of the target driver, as the service loop uses it.
class Host {
 public:
  explicit Host(int handle) {
    uint8_t k[4] = {};
    EXPECT_EQ(dos::ioctl_receive(handle, k, 4), 4);
    entry = static_cast<uint32_t>(k[0]) | (static_cast<uint32_t>(k[1]) << 8) |
            (static_cast<uint32_t>(k[2]) << 16) | (static_cast<uint32_t>(k[3]) << 24);
  }
  // A function request; returns the completion after the call.
  uint8_t fn(uint8_t f, uint8_t b4 = 0, uint8_t b5 = 0, void* buffer = nullptr) {
    r.b[0] = 2;
    r.b[2] = 0;
    r.b[3] = f;
    r.b[4] = b4;
    r.b[5] = b5;
    r.buffer = buffer;
    dos::far_call(entry, &r);
    return r.b[1];
  }
  // Polls until the completion is non-zero; the number of polls.
  int wait() {
    int polls = 0;
    while (r.b[1] == 0 && polls < 100) {
      r.b[0] = 1;
      r.b[1] = 0;
      r.b[2] = 0;
      dos::far_call(entry, &r);
      ++polls;
    }
    return polls;
  }
  uint8_t event() {
    fn(8);
    uint8_t code = r.b[4];
    wait();
    return code;
  }
  dos::TargetRequest r{};
  uint32_t entry = 0;
};

class TargetTest : public BoardTest {
 protected:
  // Strips the TG lines: what the initiator saw.
  static Lines cd_lines(const Lines& l) {
    Lines out;
    for (const auto& s : l)
      if (s.rfind("TG ", 0) != 0) out.push_back(s);
    return out;
  }
};

TEST_F(TargetTest, EntryKeyIsDeliveredAsAskedAndStaysValidAfterClose) {
  int h = open("TGMSCSI$");
  ASSERT_GE(h, 5);
  Host host(h);
  dos::handle_close(h);
  EXPECT_EQ(host.fn(0), 1);  // INIT completes at once
  EXPECT_EQ(log(), (Lines{"TG REQ 00 00 00 0", "TG DONE 00 01 00 00"}));

  board::stand_in().shut();
  config("tg entry-bytes 2\n");
  h = open("tgmscsi$");
  uint8_t k[4];
  EXPECT_EQ(dos::ioctl_receive(h, k, 4), 2);

  board::stand_in().shut();
  config("tg absent\n");
  EXPECT_EQ(open("TGMSCSI$"), -1);
  EXPECT_GE(open("KXPIO$"), 5);
}

TEST_F(TargetTest, UnknownEntryEndsTheProcessWith99) {
  EXPECT_EXIT(
      {
        int h = dos::handle_open("TGMSCSI$", dos::Access::Read);
        uint8_t k[4];
        dos::ioctl_receive(h, k, 4);
        dos::TargetRequest r{};
        dos::far_call(0x12345678, &r);
      },
      ::testing::ExitedWithCode(99), "unknown entry point 12345678");
}

TEST_F(TargetTest, WaitedRequestsCompleteAfterThePollBudget) {
  for (uint32_t budget : {0u, 2u, 5u}) {
    board::stand_in().shut();
    config("poll-budget " + std::to_string(budget) + "\n");
    Host host(open("TGMSCSI$"));
    size_t mark = log_size();
    EXPECT_EQ(host.fn(19), budget == 0 ? 1 : 0);
    EXPECT_EQ(host.r.b[4], 2);  // filled before the call returns
    EXPECT_EQ(host.wait(), static_cast<int>(budget));
    EXPECT_EQ(host.r.b[1], 1);
    EXPECT_EQ(log(mark), (Lines{"TG REQ 13 00 00 0", "TG DONE 13 01 02 00"}));
    // A poll with nothing pending gives the last final completion again.
    host.r.b[0] = 1;
    host.r.b[1] = 0;
    dos::far_call(host.entry, &host.r);
    EXPECT_EQ(host.r.b[1], 1);
  }
  // A new request drops a pending one: no DONE for the first.
  Host host(open("TGMSCSI$"));
  size_t mark = log_size();
  host.fn(19);
  host.fn(2);
  EXPECT_EQ(log(mark), (Lines{"TG REQ 13 00 00 0", "TG REQ 02 00 00 0", "TG DONE 02 01 00 00"}));
}

TEST_F(TargetTest, ScriptDrivesACommandWithMessagesDataAndStatus) {
  write("s.txt",
        "# a TOC read with one message before it\n"
        "msgout 1\n"
        "cdb 43 0 0 0 0 0 1 3 24 0\n"
        "event 80\n"
        "event 7\n"
        "end\n");
  config("script s.txt\npoll-budget 1\n");
  Host host(open("TGMSCSI$"));
  EXPECT_EQ(host.event(), 0x20);
  host.fn(20);
  EXPECT_EQ(host.r.b[4], 0x80);
  EXPECT_EQ(host.r.b[5], 0xC0);
  host.fn(19);
  EXPECT_EQ(host.r.b[4], 5);  // a message waits
  uint8_t msg = 0;
  host.fn(6, 0, 0, &msg);
  EXPECT_EQ(msg, 1);
  host.fn(4, 7);
  host.fn(19);
  EXPECT_EQ(host.r.b[4], 2);
  host.wait();
  uint8_t cdb[12];
  std::memset(cdb, 0xFF, sizeof cdb);
  host.fn(7, 0, 0, cdb);
  host.wait();
  EXPECT_EQ(cdb[0], 0x43);
  EXPECT_EQ(cdb[8], 0x24);
  EXPECT_EQ(cdb[10] | cdb[11], 0);
  uint8_t toc[4] = {0, 10, 1, 1};
  host.fn(10, 4, 0, toc);
  EXPECT_EQ(host.wait(), 1);
  EXPECT_EQ(host.r.b[1], 1);
  host.fn(9, 0, 0);
  host.wait();
  EXPECT_EQ(host.event(), 0x80);
  EXPECT_EQ(host.event(), 0x07);
  EXPECT_EQ(host.event(), 0x00);
  EXPECT_EQ(cd_lines(log()), (Lines{"CD MSGOUT 01", "CD MSGIN 07", "CD CDB 43 00 00 00 00 00 01 03 24 00",
                                    "CD DATA 4 00 0A 01 01", "CD STATUS 00 MI 00"}));
  Lines l = log();
  EXPECT_EQ(Lines(l.begin(), l.begin() + 2), (Lines{"TG REQ 08 00 00 0", "TG DONE 08 01 20 00"}));
  EXPECT_NE(std::find(l.begin(), l.end(), "TG REQ 0A 04 00 4"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "TG REQ 07 00 00 12"), l.end());
}

TEST_F(TargetTest, ScriptedCompletionsOfDataPhases) {
  write("s.txt",
        "atn 6\n"
        "cdb 28 0 0 0 0 10 0 0 2 0\n"
        "complete 2\n"
        "event c0\n"
        "cdb 0 0 0 0 0 0\n"
        "select 80 0\n");
  config("script s.txt\npoll-budget 0\n");
  Host host(open("TGMSCSI$"));
  std::vector<uint8_t> sectors(4096, 0x5A);
  EXPECT_EQ(host.event(), 0x20);
  EXPECT_EQ(host.fn(12, 1, 0, sectors.data()), 16);  // atn: completion 16
  host.fn(19);
  EXPECT_EQ(host.r.b[4], 5);  // the initiator's message waits
  uint8_t msg = 0;
  host.fn(6, 0, 0, &msg);
  EXPECT_EQ(msg, 6);
  host.fn(19);
  EXPECT_EQ(host.r.b[4], 2);
  EXPECT_EQ(host.fn(12, 1, 0, sectors.data()), 1);  // only the first phase
  EXPECT_EQ(host.event(), 0xC0);
  EXPECT_EQ(host.fn(10, 0, 0, sectors.data()), 2);  // complete 2, an empty phase
  EXPECT_EQ(host.event(), 0x20);
  host.fn(20);
  EXPECT_EQ(host.r.b[5], 0x00);
  EXPECT_EQ(cd_lines(log()), (Lines{"CD DATA 2048 crc=9CC512C3", "CD MSGOUT 06",
                                    "CD DATA 2048 crc=9CC512C3", "CD DATA 0"}));
}

TEST_F(TargetTest, IdleInitiatorEndsTheProcessAfter1000Events) {
  EXPECT_EXIT(
      {
        Host host(dos::handle_open("TGMSCSI$", dos::Access::Read));
        for (int i = 0; i < 2000; ++i) host.event();
        std::exit(0);
      },
      ::testing::ExitedWithCode(99), "board stand-in: the board is idle");
  Lines l = log();
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.back(), "TG IDLE");
  size_t events = std::count(l.begin(), l.end(), "TG REQ 08 00 00 0");
  EXPECT_EQ(events, 1000u);
}

TEST_F(TargetTest, BadScriptEndsTheOpenWith99) {
  write("s.txt", "cdb 0 0 0 0 0 0\nselect 80 40\n");
  config("script s.txt\n");
  EXPECT_EXIT(dos::handle_open("TGMSCSI$", dos::Access::Read), ::testing::ExitedWithCode(99),
              "s.txt line 2: the second selection byte must have bits C0 clear");
}

}  // namespace
