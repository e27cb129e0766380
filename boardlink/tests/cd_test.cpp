// The CD emulation over a fake target driver: the track layout, the address codecs,
// and each command's data phases, status and sense as the dispatcher answers them.
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "boardlink/cd_commands.h"
#include "boardlink/cd_tracks.h"
#include "boardlink/tests/support.h"

namespace boardlink {
namespace {

using boardlink_test::exit_code_of;
using Bytes = std::vector<uint8_t>;

// Track files whose every 2048-byte sector is filled with its own index (from the
// file's start) in the low byte and the file's tag in the high byte of each word.
class CdTest : public boardlink_test::FakeBoardTest {
 protected:
  void SetUp() override {
    FakeBoardTest::SetUp();
    char tmpl[] = "/tmp/kx-cd-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  void TearDown() override {
    FakeBoardTest::TearDown();
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string track_file(const std::string& name, uint32_t bytes, uint8_t tag) {
    const std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    for (uint32_t i = 0; i < bytes; ++i)
      out.put(static_cast<char>(i % 2 ? tag : static_cast<uint8_t>(i / CD_SECTOR_SIZE)));
    return path;
  }
  // Tracks of 3, 1 (empty file) and 20 sectors (the last one partly filled).
  void three_tracks() {
    cd_add_track(track_file("a.afm", 3 * 2048, 0xA1));
    cd_add_track(track_file("b.afm", 0, 0xB2));
    cd_add_track(track_file("c.afm", 19 * 2048 + 100, 0xC3));
  }
  uint8_t command(Bytes cdb) {
    cdb.resize(12);
    board.target_calls.clear();
    return cd_dispatch(cdb.data());
  }
  // The data phases the last command sent.
  std::vector<Bytes> phases() const {
    std::vector<Bytes> out;
    for (const auto& c : board.target_calls)
      if (c.function == 10 || c.function == 12) out.push_back(c.data);
    return out;
  }
  Bytes sense() {
    command({0x03, 0, 0, 0, 18, 0});
    return phases().at(0);
  }
  // Sense key and ASC as one number, 0xKKAA.
  int key_asc() {
    const Bytes s = sense();
    return s[2] << 8 | s[12];
  }
  std::string dir;
};

TEST_F(CdTest, TracksFollowEachOtherFromBlockZero) {
  three_tracks();
  struct Row {
    uint8_t number;
    uint32_t first, last;
  } rows[] = {{1, 0, 2}, {2, 3, 3}, {3, 4, 23}};
  for (const Row& r : rows) {
    const CdTrack* t = cd_find_track(r.number);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->first_lba, r.first);
    EXPECT_EQ(t->last_lba, r.last);
    EXPECT_EQ(cd_find_track_by_lba(r.first), t);
    EXPECT_EQ(cd_find_track_by_lba(r.last), t);
  }
  EXPECT_EQ(cd_last_track(), 3);
  EXPECT_EQ(cd_lead_out(), 24u);
  EXPECT_EQ(cd_find_track_by_lba(24), nullptr);
  cd_add_track(track_file("d.afm", 2049, 0xD4));
  EXPECT_EQ(cd_find_track(4)->sectors, 2u);
  cd_free_tracks();
  EXPECT_EQ(cd_last_track(), 0);
  EXPECT_EQ(cd_tracks().head, nullptr);
}

TEST_F(CdTest, MissingFileAndHundredthTrackAreFatal) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(exit_code_of([&] { cd_add_track(dir + "/none.afm"); }), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ファイル(" + dir + "/none.afm)が見つかりません\n");

  const std::string f = track_file("t.afm", 10, 0);
  for (int i = 0; i < 99; ++i) cd_add_track(f);
  EXPECT_EQ(cd_last_track(), 99);
  testing::internal::CaptureStdout();
  EXPECT_EQ(exit_code_of([&] { cd_add_track(f); }), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "トラック数が99を越えました(" + f + ")\n");
  EXPECT_EQ(cd_tracks().head, nullptr);  // the exit path freed the list
}

TEST_F(CdTest, AddressCodecs) {
  three_tracks();
  EXPECT_EQ(bcd_to_bin(0x59), 59);
  EXPECT_EQ(bcd_to_bin(0x00), 0);
  EXPECT_EQ(bcd_to_bin(0x5A), -1);
  EXPECT_EQ(bcd_to_bin(0xA0), -1);

  uint8_t a[4];
  cd_encode_toc_address(0, true, a);
  EXPECT_EQ(Bytes(a, a + 4), (Bytes{0, 0, 2, 0}));
  cd_encode_toc_address(4500 * 3 + 75 * 7 + 11 - 150, true, a);
  EXPECT_EQ(Bytes(a, a + 4), (Bytes{0, 3, 7, 11}));
  cd_encode_toc_address(0x01020304, false, a);
  EXPECT_EQ(Bytes(a, a + 4), (Bytes{1, 2, 3, 4}));

  EXPECT_TRUE(cd_toc_address(0xAA, false, a));
  EXPECT_EQ(Bytes(a, a + 4), (Bytes{0, 0, 0, 24}));
  EXPECT_TRUE(cd_toc_address(3, false, a));
  EXPECT_EQ(Bytes(a, a + 4), (Bytes{0, 0, 0, 4}));
  EXPECT_FALSE(cd_toc_address(0, false, a));
  EXPECT_FALSE(cd_toc_address(4, false, a));

  struct Decode {
    Bytes bytes;
    uint8_t type;
    uint32_t lba;
  } decodes[] = {
      {{0, 0, 0, 5}, 0, 5},      {{0, 0, 1, 0}, 0, 24},     // beyond: the lead-out
      {{0x00, 0x00, 0x12, 0}, 1, 12}, {{0x00, 0x02, 0x00, 0}, 1, 24},  // 00:02:00 is 150
      {{0x00, 0x00, 0x1A, 0}, 1, 24},  // invalid BCD frame: the lead-out
      {{0x03, 0, 0, 0}, 2, 4},   {{0xAA, 0, 0, 0}, 2, 24},  {{0x0A, 0, 0, 0}, 2, 24},
      {{0x09, 0, 0, 0}, 2, 24},  {{0, 0, 0, 0}, 3, 24},
  };
  for (const Decode& d : decodes) {
    SCOPED_TRACE(d.type);
    EXPECT_EQ(cd_decode_address(d.bytes.data(), d.type), d.lba);
  }
}

TEST_F(CdTest, SenseAfterEachKindOfCommand) {
  three_tracks();
  // The very first command: not ready.
  EXPECT_EQ(key_asc(), 0x0629);
  EXPECT_EQ(key_asc(), 0);

  struct Step {
    Bytes cdb;
    uint8_t status;
    uint8_t key, asc;
  } steps[] = {
      {{0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 2, 6, 0x29},          // READ(10) before ready
      {{0x43, 0, 0, 0, 0, 0, 1, 0, 12, 0}, 2, 6, 0x29},         // READ TOC before ready
      {{0x00}, 0, 0, 0},                                        // TEST UNIT READY
      {{0x12, 0, 0, 0, 36, 0}, 2, 5, 0x20},                     // INQUIRY: unsupported
      {{0x28, 0, 0, 0, 0, 24, 0, 0, 1, 0}, 2, 5, 0x25},         // the lead-out: no track
      {{0x28, 0, 0, 0, 0, 2, 0, 0, 2, 0}, 2, 5, 0x27},          // runs into track 2
      {{0x28, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 0, 0, 0},             // 0 sectors
      {{0x43, 0, 0, 0, 0, 0, 0, 0, 12, 0}, 2, 5, 0x27},         // TOC from track 0
      {{0x43, 0, 0, 0, 0, 0, 4, 0, 12, 0}, 2, 5, 0x27},         // TOC past the last
      {{0x1B, 0, 0, 0, 0, 0}, 0, 0, 0},                         // START STOP UNIT
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(static_cast<int>(s.cdb[0]));
    EXPECT_EQ(command(s.cdb), 1);
    EXPECT_EQ(target_state().status, s.status);
    if (s.cdb[0] == 0x28) {
      EXPECT_TRUE(phases().empty());
    }
    EXPECT_EQ(key_asc(), s.key << 8 | s.asc);
  }
  EXPECT_TRUE(target_state().end_of_service);
  EXPECT_FALSE(target_state().late);
  target_state().end_of_service = false;
  EXPECT_EQ(command({0xDC}), 1);
  EXPECT_TRUE(target_state().late);
  EXPECT_TRUE(target_state().end_of_service);
}

TEST_F(CdTest, RequestSenseLengthAndLayout) {
  struct Case {
    uint8_t allocation;
    size_t sent;
  } cases[] = {{0, 4}, {1, 1}, {18, 18}, {255, 18}};
  for (const Case& c : cases) {
    command({0x12});
    command({0x03, 0, 0, 0, c.allocation, 0});
    ASSERT_EQ(phases().size(), 1u);
    EXPECT_EQ(phases()[0].size(), c.sent);
  }
  command({0x12});
  const Bytes s = sense();
  EXPECT_EQ(s, (Bytes{0x70, 0, 5, 0, 0, 0, 0, 10, 0x10, 0x20, 0, 0, 0x20, 0, 0, 0, 0, 0}));
}

TEST_F(CdTest, ReadTocBothFormsAndShortAllocations) {
  three_tracks();
  command({0x00});
  // Start 1, LBA form, all of it: header (34, 1, 3) and tracks 1, 2, 3 and the lead-out.
  EXPECT_EQ(command({0x43, 0, 0, 0, 0, 0, 1, 0x03, 0x24, 0}), 1);
  const std::vector<Bytes> want = {
      {0, 34, 1, 3},
      {0, 4, 1, 1, 0, 0, 0, 0},
      {0, 4, 2, 1, 0, 0, 0, 3},
      {0, 4, 3, 1, 0, 0, 0, 4},
      {0, 4, 0xAA, 1, 0, 0, 0, 24},
  };
  EXPECT_EQ(phases(), want);
  EXPECT_EQ(target_state().status, 0);

  // MSF form from track 3: 00:02:04 and the lead-out at 00:02:24.
  command({0x43, 0x02, 0, 0, 0, 0, 3, 0, 100, 0});
  EXPECT_EQ(phases(), (std::vector<Bytes>{{0, 18, 1, 3},
                                          {0, 4, 3, 1, 0, 0, 2, 4},
                                          {0, 4, 0xAA, 1, 0, 0, 2, 24}}));
  // The lead-out alone: data length 10.
  command({0x43, 0, 0, 0, 0, 0, 0xAA, 0, 12, 0});
  EXPECT_EQ(phases(), (std::vector<Bytes>{{0, 10, 1, 3}, {0, 4, 0xAA, 1, 0, 0, 0, 24}}));
  // Allocation 10: the header and the first 6 bytes of one descriptor.
  command({0x43, 0, 0, 0, 0, 0, 1, 0, 10, 0});
  EXPECT_EQ(phases(), (std::vector<Bytes>{{0, 34, 1, 3}, {0, 4, 1, 1, 0, 0}}));
  // Allocation 3 and 0: one short header phase, one empty phase, GOOD both times.
  command({0x43, 0, 0, 0, 0, 0, 1, 0, 3, 0});
  EXPECT_EQ(phases(), (std::vector<Bytes>{{0, 34, 1}}));
  EXPECT_EQ(command({0x43, 0, 0, 0, 0, 0, 1, 0, 0, 0}), 1);
  EXPECT_EQ(phases(), (std::vector<Bytes>{{}}));
  EXPECT_EQ(target_state().status, 0);
}

TEST_F(CdTest, ReadGoesInSixteenSectorPiecesWithZerosPastTheEnd) {
  three_tracks();
  command({0x00});
  // All 20 sectors of track 3 by track address (BCD 03): 16 + 4, the last one padded.
  EXPECT_EQ(command({0x28, 0, 0x03, 0, 0, 0, 0, 0, 20, 0x80}), 1);
  const auto p = phases();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].size(), 16u * 2048);
  EXPECT_EQ(p[1].size(), 4u * 2048);
  EXPECT_EQ(p[0][5 * 2048], 5);
  EXPECT_EQ(p[0][5 * 2048 + 1], 0xC3);
  const Bytes& last = p[1];
  EXPECT_EQ(last[3 * 2048 + 99], 0xC3);           // the file's last byte
  EXPECT_EQ(Bytes(last.begin() + 3 * 2048 + 100, last.end()), Bytes(2048 - 100, 0));

  struct Case {
    Bytes cdb;
    std::vector<size_t> sectors;
    uint8_t first;  // the first sector's index in its file
  } cases[] = {
      {{0x28, 0, 0, 0, 0, 4, 0, 0, 17, 0x00}, {16, 1}, 0},    // LBA
      {{0x28, 0, 0, 0, 0, 4, 0, 0, 16, 0x00}, {16}, 0},
      {{0x28, 0, 0x00, 0x00, 0x06, 0, 0, 0, 2, 0x40}, {2}, 2}, // MSF 00:00:06 = LBA 6
      {{0x28, 0, 0x02, 0, 0, 0, 0, 0, 1, 0x80}, {1}, 0},       // track 2 (the empty file)
  };
  for (const Case& c : cases) {
    command(c.cdb);
    std::vector<size_t> got;
    for (const Bytes& b : phases()) got.push_back(b.size() / 2048);
    EXPECT_EQ(got, c.sectors);
    EXPECT_EQ(phases().at(0)[0], c.first);
  }
  // The lead-out by type 3 lies in no track.
  command({0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0xC0});
  EXPECT_EQ(target_state().sense_key, 5);
  EXPECT_EQ(target_state().asc, 0x25);
}

TEST_F(CdTest, ReadsPastTwoGibibytesIntoATrack) {
  // A sparse 3 GiB track with one stamped sector at 2.5 GiB: the seek's 32-bit offset
  // is unsigned, so that sector is read like any other.
  const std::string path = dir + "/big.mix";
  const uint64_t at = 5ull << 29;
  {
    std::ofstream out(path, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(at));
    out.write("STAMP", 5);
  }
  ASSERT_EQ(::truncate(path.c_str(), 3ll << 30), 0);
  cd_add_track(path);
  command({0x00});
  const uint32_t lba = static_cast<uint32_t>(at / 2048);
  EXPECT_EQ(command({0x28, 0, static_cast<uint8_t>(lba >> 24), static_cast<uint8_t>(lba >> 16),
                     static_cast<uint8_t>(lba >> 8), static_cast<uint8_t>(lba), 0, 0, 1, 0}),
            1);
  const auto p = phases();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(std::string(p[0].begin(), p[0].begin() + 5), "STAMP");
  EXPECT_EQ(target_state().status, 0);
}

TEST_F(CdTest, EscCutsAReadShortOrEndsTheMovieHost) {
  cd_add_track(track_file("big.mix", 40 * 2048, 0xE5));
  command({0x00});
  board.esc_keys = 1;
  EXPECT_EQ(command({0x28, 0, 0, 0, 0, 0, 0, 0, 40, 0}), 1);
  EXPECT_EQ(phases().size(), 1u);  // one piece, then Esc: the rest is not sent
  EXPECT_EQ(target_state().status, 0);

  link_state().variant = LinkVariant::Movie;
  board.esc_keys = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(exit_code_of([&] { command({0x28, 0, 0, 0, 0, 0, 0, 0, 40, 0}); }), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ESC key is hit.\n");
}

TEST_F(CdTest, ADataPhaseCompletionOtherThanOneIsReturned) {
  three_tracks();
  command({0x00});
  board.data_completion = 16;
  EXPECT_EQ(command({0x28, 0, 0, 0, 0, 4, 0, 0, 20, 0}), 16);
  EXPECT_EQ(phases().size(), 1u);
  EXPECT_EQ(command({0x43, 0, 0, 0, 0, 0, 1, 0, 100, 0}), 16);
  EXPECT_EQ(phases().size(), 1u);
}

}  // namespace
}  // namespace boardlink
