// The real service loop against the board stand-in's script initiator: what crosses
// the bus for every CD command (board.log's CD lines), the bus events, the message
// exchange, a data phase that ends with a message, and the -D trace.
#include <zlib.h>

#include <cstdio>

#include "boardlink/cd_commands.h"
#include "boardlink/cd_tracks.h"
#include "boardlink/exit_path.h"
#include "boardlink/link.h"
#include "boardlink/target.h"
#include "boardlink/tests/support.h"
#include "standin/tests/board_fixture.h"

namespace boardlink {
namespace {

using Lines = std::vector<std::string>;

class ServeTest : public boardlink_test::StandInLinkTest {
 protected:
  // A track file whose byte i is (i * 13 + tag) mod 251.
  std::string track(const std::string& name, uint32_t bytes, uint8_t tag) {
    std::string data(bytes, '\0');
    for (uint32_t i = 0; i < bytes; ++i) data[i] = static_cast<char>((i * 13 + tag) % 251);
    write(name, data);
    return dir + "/" + name;
  }
  // Serves the script to its end (it must end the service).
  void serve(const std::string& script) {
    write("bus.script", script);
    config("clock fast\nscript bus.script\n");
    target_connect();
    target_serve();
  }
  Lines cd_lines() {
    Lines out;
    for (const auto& l : log())
      if (l.rfind("CD ", 0) == 0) out.push_back(l);
    return out;
  }
  // "CD DATA n crc=..." of `sectors` sectors of a track file from sector `from`, the
  // bytes past the file's end as zeros.
  static std::string data_line(const std::string& file, uint32_t from, uint32_t sectors) {
    std::string bytes(sectors * 2048, '\0');
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
      std::fseek(f, static_cast<long>(from) * 2048, SEEK_SET);
      const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
      (void)got;
      std::fclose(f);
    }
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08lX",
                  crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                        static_cast<uInt>(bytes.size())));
    return "CD DATA " + std::to_string(bytes.size()) + " crc=" + crc;
  }
};

const char* const SENSE_NOT_READY = "CD DATA 18 70 00 06 00 00 00 00 0A 10 29 00 00 29 00 00 00 00 00";
const char* const GOOD = "CD STATUS 00 MI 00";
const char* const CHECK = "CD STATUS 02 MI 00";

TEST_F(ServeTest, TocBothFormsSenseAndMessagesBeforeACommand) {
  cd_add_track(track("a.afm", 3 * 2048, 1));
  cd_add_track(track("b.afm", 5000, 2));
  serve(
      "cdb 43 00 00 00 00 00 01 00 0C 00\n"  // before TEST UNIT READY
      "cdb 03 00 00 00 12 00\n"
      "cdb 00 00 00 00 00 00\n"
      "msgout 01\n"
      "msgout 0C\n"
      "cdb 43 00 00 00 00 00 01 00 0A 00\n"  // allocation 10
      "cdb 43 02 00 00 00 00 02 03 24 00\n"  // MSF form from track 2
      "cdb 43 00 00 00 00 00 00 00 0C 00\n"  // start 0: range
      "cdb 03 00 00 00 00 00\n"              // allocation 0: 4 bytes
      "cdb 12 00 00 00 24 00\n"              // unsupported
      "cdb 03 00 00 00 12 00\n"
      "cdb 03 00 00 00 12 00\n"
      "cdb 1B 00 00 00 00 00\n");
  EXPECT_EQ(cd_lines(),
            (Lines{"CD CDB 43 00 00 00 00 00 01 00 0C 00", CHECK,
                   "CD CDB 03 00 00 00 12 00", SENSE_NOT_READY, GOOD,
                   "CD CDB 00 00 00 00 00 00", GOOD,
                   "CD MSGOUT 01", "CD MSGIN 07", "CD MSGOUT 0C", "CD MSGIN 07",
                   "CD CDB 43 00 00 00 00 00 01 00 0A 00", "CD DATA 4 00 1A 01 02",
                   "CD DATA 6 00 04 01 01 00 00", GOOD,
                   "CD CDB 43 02 00 00 00 00 02 03 24 00", "CD DATA 4 00 12 01 02",
                   "CD DATA 8 00 04 02 01 00 00 02 03", "CD DATA 8 00 04 AA 01 00 00 02 06", GOOD,
                   "CD CDB 43 00 00 00 00 00 00 00 0C 00", CHECK,
                   "CD CDB 03 00 00 00 00 00", "CD DATA 4 70 00 05 00", GOOD,
                   "CD CDB 12 00 00 00 24 00", CHECK,
                   "CD CDB 03 00 00 00 12 00",
                   "CD DATA 18 70 00 05 00 00 00 00 0A 10 20 00 00 20 00 00 00 00 00", GOOD,
                   "CD CDB 03 00 00 00 12 00",
                   "CD DATA 18 70 00 00 00 00 00 00 0A 10 00 00 00 00 00 00 00 00 00", GOOD,
                   "CD CDB 1B 00 00 00 00 00", GOOD}));
  EXPECT_FALSE(target_state().enabled);  // the service ends disabled
  EXPECT_EQ(log().back(), "TG DONE 03 01 00 00");
}

TEST_F(ServeTest, ReadInEveryAddressFormWithBoundsAndPieces) {
  const std::string a = track("a.afm", 3 * 2048, 1);
  const std::string b = track("b.afm", 20 * 2048 + 100, 2);  // 21 sectors, LBA 3..23
  cd_add_track(a);
  cd_add_track(b);
  serve(
      "cdb 00 00 00 00 00 00\n"
      "cdb 28 00 00 00 00 03 00 00 11 00\n"  // LBA 3, 17 sectors: 16 + 1
      "cdb 28 00 00 00 06 00 00 00 01 40\n"  // MSF 00:00:06 = LBA 6
      "cdb 28 00 02 00 00 00 00 00 15 80\n"  // track 2, all 21 sectors: 16 + 5
      "cdb 28 00 00 00 00 00 00 00 01 C0\n"  // the lead-out: in no track
      "cdb 03 00 00 00 12 00\n"
      "cdb 28 00 00 00 00 02 00 00 02 00\n"  // runs into track 2
      "cdb 03 00 00 00 12 00\n"
      "cdb 28 00 00 00 00 01 00 00 00 00\n"  // no sectors
      "cdb 28 00 00 00 10 00 00 00 01 00\n"  // beyond the lead-out: lowered to it
      "cdb DC 00 00 00 00 00 00 00 00 00\n");
  EXPECT_EQ(cd_lines(),
            (Lines{"CD CDB 00 00 00 00 00 00", GOOD,
                   "CD CDB 28 00 00 00 00 03 00 00 11 00", data_line(b, 0, 16),
                   data_line(b, 16, 1), GOOD,
                   "CD CDB 28 00 00 00 06 00 00 00 01 40", data_line(b, 3, 1), GOOD,
                   "CD CDB 28 00 02 00 00 00 00 00 15 80", data_line(b, 0, 16),
                   data_line(b, 16, 5), GOOD,
                   "CD CDB 28 00 00 00 00 00 00 00 01 C0", CHECK,
                   "CD CDB 03 00 00 00 12 00",
                   "CD DATA 18 70 00 05 00 00 00 00 0A 10 25 00 00 25 00 00 00 00 00", GOOD,
                   "CD CDB 28 00 00 00 00 02 00 00 02 00", CHECK,
                   "CD CDB 03 00 00 00 12 00",
                   "CD DATA 18 70 00 05 00 00 00 00 0A 10 27 00 00 27 00 00 00 00 00", GOOD,
                   "CD CDB 28 00 00 00 00 01 00 00 00 00", GOOD,
                   "CD CDB 28 00 00 00 10 00 00 00 01 00", CHECK,
                   "CD CDB DC 00 00 00 00 00 00 00 00 00", GOOD}));
  EXPECT_TRUE(target_state().late);
}

TEST_F(ServeTest, DataPhaseEndingWithAMessageGetsNoStatus) {
  cd_add_track(track("a.mix", 40 * 2048, 3));
  serve(
      "cdb 00 00 00 00 00 00\n"
      "atn 06\n"
      "cdb 28 00 00 00 00 00 00 00 20 00\n"  // two pieces asked; the first ends with 16
      "atn 01\n"
      "cdb 03 00 00 00 12 00\n"              // other message bytes do not re-arm
      "cdb 1B 00 00 00 00 00\n");
  const Lines cd = cd_lines();
  ASSERT_EQ(cd.size(), 10u);
  EXPECT_EQ(cd[3].rfind("CD DATA 32768 crc=", 0), 0u);
  EXPECT_EQ(cd[4], "CD MSGOUT 06");
  EXPECT_EQ(cd[5], "CD CDB 03 00 00 00 12 00");
  EXPECT_EQ(cd[7], "CD MSGOUT 01");
  EXPECT_EQ(cd[8], "CD CDB 1B 00 00 00 00 00");
  // ABORT re-armed the target (CLEAR, DISABLE, ENABLE) before the next EVENT; the other
  // byte did not.
  const Lines all = log();
  auto after = [&](const std::string& line) {
    const auto it = std::find(all.begin(), all.end(), line);
    Lines next;
    for (auto i = it; i != all.end(); ++i)
      if (i->rfind("TG REQ", 0) == 0) next.push_back(i->substr(0, 9));
    return next;
  };
  Lines want = {"TG REQ 10", "TG REQ 03", "TG REQ 02", "TG REQ 08"};
  Lines got = after("CD MSGOUT 06");
  got.resize(4);
  EXPECT_EQ(got, want);
  EXPECT_EQ(after("CD MSGOUT 01").at(0), "TG REQ 08");
}

TEST_F(ServeTest, BusEventsAndSelections) {
  cd_add_track(track("a.afm", 2048, 4));
  serve(
      "cdb 00 00 00 00 00 00\n"
      "event 80\n"                           // bus reset: not ready again
      "cdb 28 00 00 00 00 00 00 00 01 00\n"
      "select 80 00\n"                       // no command: the target is re-armed
      "event 11\n"                           // passed over
      "cdb 00 00 00 00 00 00\n"
      "event C0\n"                           // reset with a command: not ready
      "cdb 28 00 00 00 00 00 00 00 01 00\n"
      "event 40\n"
      "cdb 1B 00 00 00 00 00\n");
  EXPECT_EQ(cd_lines(), (Lines{"CD CDB 00 00 00 00 00 00", GOOD,
                               "CD CDB 28 00 00 00 00 00 00 00 01 00", CHECK,
                               "CD CDB 00 00 00 00 00 00", GOOD,
                               "CD CDB 28 00 00 00 00 00 00 00 01 00", CHECK,
                               "CD CDB 1B 00 00 00 00 00", GOOD}));
}

TEST_F(ServeTest, TraceShowsCommandsStatusAndMessages) {
  link_state().trace = true;
  cd_add_track(track("a.afm", 2048, 5));
  testing::internal::CaptureStdout();
  serve(
      "msgout 01\n"
      "cdb 00 00 00 00 00 00\n"
      "cdb 28 00 00 00 00 00 00 00 01 00\n"
      "cdb 12 00 00 00 24 00\n"
      "cdb 1B 00 00 00 00 00\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "MO :01\n"
            "CMD:00 00 00 00 00 00 \nSTA:00\nMI :00\n"
            "CMD:28 00 00 00 00 00 00 00 01 00 \nSTA:00\nMI :00\n"
            "CMD:12 \nSTA:02\nMI :00\n"
            "CMD:1b 00 00 00 00 00 \nSTA:00\nMI :00\n");
}

TEST_F(ServeTest, EscAtAWaitEndsTheMovieHostWithTheBoardReset) {
  link_state().variant = LinkVariant::Movie;
  cd_add_track(track("a.mix", 2048, 6));
  write("bus.script", "cdb 00 00 00 00 00 00\nkey esc\ncdb 1B 00 00 00 00 00\n");
  config("clock fast\nscript bus.script\n");
  target_connect();
  board_open_reset();
  testing::internal::CaptureStdout();
  EXPECT_EQ(boardlink_test::exit_code_of([] { target_serve(); }), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ESC key is hit.\n");
  const Lines l = log();
  EXPECT_EQ(std::count(l.begin(), l.end(), "KX RESET"), 2);  // at the open, on the way out
  EXPECT_FALSE(target_state().enabled);
  EXPECT_EQ(cd_tracks().head, nullptr);
}

}  // namespace
}  // namespace boardlink
