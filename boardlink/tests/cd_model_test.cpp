// The CD emulation against a model of the drive written apart from it: random track
// lists and random command sequences (TEST UNIT READY, REQUEST SENSE, READ TOC,
// READ(10) in every address type, START STOP UNIT, 0xDC and unknown codes), with data
// phases that end plainly or with another completion, go to the dispatcher, and its
// result and every data phase, status, sense key and ASC must be what the model gives.
// The model keeps the drive as a whole reply that is cut to the allocation (TOC) and as
// a list of blocks (READ), so it shares no arithmetic with the handlers.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "boardlink/cd_commands.h"
#include "boardlink/cd_tracks.h"
#include "boardlink/tests/support.h"

namespace boardlink {
namespace {

using Bytes = std::vector<uint8_t>;

struct ModelTrack {
  Bytes file;
  uint32_t first = 0, sectors = 0;
};

// What one command does on the bus: its data phases (function and bytes) and the
// status, key and ASC it leaves.
struct Outcome {
  std::vector<std::pair<uint8_t, Bytes>> phases;
  uint8_t status = 0, key = 0, asc = 0;
  uint8_t result = 1;  // what the dispatcher returns
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << "result " << int(o.result) << " status " << int(o.status) << " key " << int(o.key) << " asc " << int(o.asc)
     << " phases";
  for (const auto& [f, b] : o.phases) os << " " << int(f) << ":" << b.size();
  return os;
}

class DriveModel {
 public:
  // `completion` ends every data phase; one other than 1 ends the command there.
  DriveModel(std::vector<ModelTrack> tracks, uint8_t completion)
      : tracks_(std::move(tracks)), completion_(completion) {
    uint32_t lba = 0;
    for (ModelTrack& t : tracks_) {
      t.first = lba;
      t.sectors = std::max<uint32_t>(1, (static_cast<uint32_t>(t.file.size()) + 2047) / 2048);
      lba += t.sectors;
    }
    lead_out_ = lba;
  }

  Outcome run(const Bytes& cdb) {
    Outcome o;
    if (cdb[0] != 0x03) set(o, 2, 6, 0x29);
    switch (cdb[0]) {
      case 0x00:
        ready_ = true;
        set(o, 0, 0, 0);
        break;
      case 0x03: {
        size_t n = cdb[4] == 0 ? 4 : std::min<size_t>(cdb[4], 18);
        Bytes s(18, 0);
        s[0] = 0x70, s[2] = key_, s[7] = 10, s[8] = 0x10, s[9] = asc_, s[12] = asc_;
        s.resize(n);
        o.phases.push_back({10, s});
        o.result = completion_;
        set(o, 0, 0, 0);
        break;
      }
      case 0x28:
        if (ready_) read(cdb, o);
        break;
      case 0x43:
        if (ready_) toc(cdb, o);
        break;
      case 0x1B:
      case 0xDC:
        set(o, 0, 0, 0);
        break;
      default:
        set(o, 2, 5, 0x20);
    }
    key_ = o.key;
    asc_ = o.asc;
    return o;
  }

 private:
  static void set(Outcome& o, uint8_t status, uint8_t key, uint8_t asc) {
    o.status = status, o.key = key, o.asc = asc;
  }
  static int bcd(uint8_t b) { return (b >> 4) < 10 && (b & 15) < 10 ? (b >> 4) * 10 + (b & 15) : -1; }

  void toc(const Bytes& cdb, Outcome& o) {
    const int n = static_cast<int>(tracks_.size());
    const int start = cdb[6];
    const bool msf = cdb[1] & 2;
    std::vector<int> numbers;
    if (start == 0xAA && n > 0) {
      numbers = {0xAA};
    } else if (start >= 1 && start <= n) {
      for (int t = start; t <= n; ++t) numbers.push_back(t);
      numbers.push_back(0xAA);
    } else {
      set(o, 2, 5, 0x27);
      return;
    }
    const size_t full = 4 + 8 * numbers.size();
    Bytes reply = {static_cast<uint8_t>((full - 2) >> 8), static_cast<uint8_t>(full - 2), 1,
                   static_cast<uint8_t>(n)};
    for (int t : numbers) {
      const uint32_t lba = t == 0xAA ? lead_out_ : tracks_[t - 1].first;
      reply.insert(reply.end(), {0, 4, static_cast<uint8_t>(t), 1});
      if (msf) {
        const uint32_t x = lba + 150;
        reply.insert(reply.end(), {0, static_cast<uint8_t>(x / 4500),
                                   static_cast<uint8_t>(x / 75 % 60), static_cast<uint8_t>(x % 75)});
      } else {
        reply.insert(reply.end(), {static_cast<uint8_t>(lba >> 24), static_cast<uint8_t>(lba >> 16),
                                   static_cast<uint8_t>(lba >> 8), static_cast<uint8_t>(lba)});
      }
    }
    // The reply cut to the allocation, in its header and descriptor pieces; the
    // header piece goes out even when empty.
    const size_t allocation = std::min<size_t>(cdb[7] * 256u + cdb[8], reply.size());
    size_t at = 0;
    do {
      const size_t piece = std::min<size_t>(at == 0 ? 4 : 8, allocation - at);
      o.phases.push_back({10, Bytes(reply.begin() + at, reply.begin() + at + piece)});
      at += piece;
      // A data phase that did not end plainly ends the command before its status.
      if (completion_ != 1) {
        o.result = completion_;
        return;
      }
    } while (at < allocation);
    set(o, 0, 0, 0);
  }

  void read(const Bytes& cdb, Outcome& o) {
    uint64_t lba = lead_out_;
    switch (cdb[9] >> 6) {
      case 0:
        lba = uint64_t(cdb[2]) << 24 | cdb[3] << 16 | cdb[4] << 8 | cdb[5];
        break;
      case 1:
        if (bcd(cdb[2]) >= 0 && bcd(cdb[3]) >= 0 && bcd(cdb[4]) >= 0)
          lba = bcd(cdb[2]) * 4500 + bcd(cdb[3]) * 75 + bcd(cdb[4]);
        break;
      case 2: {
        const int t = bcd(cdb[2]);
        if (t >= 1 && t <= static_cast<int>(tracks_.size())) lba = tracks_[t - 1].first;
        break;
      }
    }
    lba = std::min<uint64_t>(lba, lead_out_);
    const ModelTrack* track = nullptr;
    for (const ModelTrack& t : tracks_)
      if (lba >= t.first && lba < t.first + t.sectors) track = &t;
    const uint32_t count = cdb[7] * 256u + cdb[8];
    if (!track) return set(o, 2, 5, 0x25);
    if (count > 0 && lba + count > track->first + track->sectors) return set(o, 2, 5, 0x27);
    // The blocks, 16 to a data phase; bytes past the file's end are zeros.
    Bytes blocks;
    for (uint32_t b = 0; b < count; ++b)
      for (uint32_t i = 0; i < 2048; ++i) {
        const size_t at = (lba - track->first + b) * 2048 + i;
        blocks.push_back(at < track->file.size() ? track->file[at] : 0);
      }
    for (size_t at = 0; at < blocks.size(); at += 16 * 2048) {
      const size_t end = std::min(blocks.size(), at + 16 * 2048);
      o.phases.push_back({12, Bytes(blocks.begin() + at, blocks.begin() + end)});
      o.result = completion_;
      if (completion_ != 1) break;
    }
    set(o, 0, 0, 0);
  }

  std::vector<ModelTrack> tracks_;
  uint32_t lead_out_ = 0;
  uint8_t completion_ = 1;
  bool ready_ = false;
  uint8_t key_ = 6, asc_ = 0x29;
};

class CdModelTest : public boardlink_test::FakeBoardTest {
 protected:
  void SetUp() override {
    FakeBoardTest::SetUp();
    char tmpl[] = "/tmp/kx-cdmodel-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  void TearDown() override {
    FakeBoardTest::TearDown();
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string dir;
};

uint8_t to_bcd(uint32_t v) { return static_cast<uint8_t>((v / 10 % 10) << 4 | v % 10); }

// A READ(10) aimed near the tracks in a random address type, sometimes with raw bytes.
Bytes random_read(std::mt19937& rng, uint32_t lead_out, int tracks) {
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  Bytes c(12, 0);
  c[0] = 0x28;
  c[1] = static_cast<uint8_t>(rng());
  const uint32_t type = pick(4);
  const uint32_t lba = pick(lead_out + 4);
  if (pick(8) == 0) {
    for (int i = 2; i < 6; ++i) c[i] = static_cast<uint8_t>(rng());
  } else if (type == 0) {
    c[4] = static_cast<uint8_t>(lba >> 8), c[5] = static_cast<uint8_t>(lba);
  } else if (type == 1) {
    c[2] = to_bcd(lba / 4500), c[3] = to_bcd(lba / 75 % 60), c[4] = to_bcd(lba % 75);
  } else if (type == 2) {
    c[2] = to_bcd(pick(tracks + 3));
  }
  c[9] = static_cast<uint8_t>(type << 6 | pick(64));
  const uint32_t count = pick(8) == 0 ? pick(65536) : pick(24);
  c[7] = static_cast<uint8_t>(count >> 8), c[8] = static_cast<uint8_t>(count);
  return c;
}

Bytes random_toc(std::mt19937& rng, int tracks) {
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  Bytes c(12, 0);
  c[0] = 0x43;
  c[1] = static_cast<uint8_t>(pick(2) ? 0x02 : 0x00) | static_cast<uint8_t>(pick(256) & ~2u);
  const uint32_t starts[] = {0, 1, pick(tracks + 2), 0xAA, pick(256)};
  c[6] = static_cast<uint8_t>(starts[pick(5)]);
  const uint32_t allocation = pick(4) == 0 ? pick(65536) : pick(60);
  c[7] = static_cast<uint8_t>(allocation >> 8), c[8] = static_cast<uint8_t>(allocation);
  return c;
}

TEST_F(CdModelTest, RandomCommandSequencesAnswerAsTheModel) {
  std::mt19937 rng(20261222);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    boardlink_test::reset_board_link();
    std::vector<ModelTrack> tracks(pick(8) == 0 ? 0 : 1 + pick(5));
    for (size_t t = 0; t < tracks.size(); ++t) {
      const uint32_t size = pick(3) == 0 ? pick(3) * 2048 : pick(40 * 2048);
      for (uint32_t i = 0; i < size; ++i)
        tracks[t].file.push_back(static_cast<uint8_t>((i * 131u) ^ (i >> 11) ^ (t * 77u)));
      const std::string path = dir + "/t" + std::to_string(trial) + "_" + std::to_string(t);
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(tracks[t].file.data()),
                 static_cast<std::streamsize>(size));
      cd_add_track(path);
    }
    const uint8_t completions[] = {1, 1, 1, 16, 3};
    board.data_completion = completions[pick(5)];
    DriveModel model(tracks, board.data_completion);
    const int n = static_cast<int>(tracks.size());
    for (int step = 0; step < 200; ++step) {
      Bytes cdb(12, 0);
      switch (pick(10)) {
        case 0: cdb[0] = 0x00; break;
        case 1:
        case 2:
          cdb[0] = 0x03;
          cdb[4] = static_cast<uint8_t>(pick(4) == 0 ? pick(256) : pick(20));
          break;
        case 3:
        case 4: cdb = random_toc(rng, n); break;
        case 5:
        case 6:
        case 7: cdb = random_read(rng, cd_lead_out(), n); break;
        case 8: cdb[0] = pick(2) ? 0x1B : 0xDC; break;
        default:
          cdb[0] = static_cast<uint8_t>(rng());
          cdb[1] = static_cast<uint8_t>(rng());
      }
      const Outcome want = model.run(cdb);
      board.target_calls.clear();
      Outcome got;
      got.result = cd_dispatch(cdb.data());
      for (const auto& c : board.target_calls) {
        if (c.function != 10 && c.function != 12) continue;
        got.phases.push_back({c.function, c.data});
        const int unit = c.function == 12 ? 2048 : 1;
        EXPECT_EQ(c.b4 | c.b5 << 8, int(c.data.size()) / unit);
      }
      const TargetState& t = target_state();
      got.status = t.status, got.key = t.sense_key, got.asc = t.asc;
      ASSERT_EQ(got, want) << "step " << step << " opcode " << std::hex << int(cdb[0])
                           << " b1 " << int(cdb[1]) << " b2-5 " << int(cdb[2]) << " "
                           << int(cdb[3]) << " " << int(cdb[4]) << " " << int(cdb[5])
                           << " b6 " << int(cdb[6]) << " b7-8 " << int(cdb[7]) << " "
                           << int(cdb[8]) << " b9 " << int(cdb[9]);
      EXPECT_EQ(t.message_in, 0);
    }
  }
}

}  // namespace
}  // namespace boardlink
