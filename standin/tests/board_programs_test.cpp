// The board programs' jobs driven by a small host that answers like the host tools'
// CD emulation: the commands each job sends, what it places in memory, its log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "codec/vrldll.h"
#include "standin/programs.h"
#include "standin/tests/cd_drive.h"
#include "platform/win/globalmem.h"
#include "tests/e2e/mix_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A CD drive with one track per file, answering each step of a job.
struct FakeHost : boardtest::CdDrive {
  std::vector<Bytes> cdbs;  // every command, in order
  // Set by command 0xDC, which the play job sends last in the test that sets late and stopped,
  // where the other runs close with 0x1B.
  bool ended_late = false;
  bool short_reads = false;  // READ(10) data one sector short

  // Expects a step with a non-empty command, because c[0] is read unchecked. All data arrives in
  // one phase, and a command without data still records a phase of 0 bytes.
  board::BusOutcome answer(const board::BusStep& step) {
    board::BusOutcome out;
    out.cdb = step.cdb;
    out.status_sent = true;
    cdbs.push_back(step.cdb);
    const Bytes& c = step.cdb;
    if (c[0] == 0x43) {
      out.data = toc(c);
    } else if (c[0] == 0x28) {
      out.data = read10(c, short_reads, 0xEE);  // bytes past the file: whatever the buffer held
    } else if (c[0] == 0xDC) {
      ended_late = true;
    }
    out.phases.push_back(static_cast<uint32_t>(out.data.size()));
    return out;
  }
};

// The memory must be declared before ctx, whose initializer takes it. The log callback holds this
// object's address, so a Board has to stay where it was made; a copy would go on logging into the
// original.
struct Board {
  std::vector<uint8_t> memory = std::vector<uint8_t>(board::kMemorySize, 0);
  std::vector<std::string> log;
  board::JobContext ctx{"TEST", memory, [this](const std::string& l) { log.push_back(l); }};

  void put32(uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) memory[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void put16(uint32_t at, uint16_t v) { memory[at] = v & 0xFF, memory[at + 1] = v >> 8; }
  uint32_t u32(uint32_t at) const { return ctx.u32(at); }

  // Runs the job to its end (idle); the host answers each step.
  void run(board::BusJob& job, FakeHost& host) {
    job.start(ctx);
    board::BusOutcome last;
    // The first step gets null, as in StandIn::next_step. After that prev keeps pointing at last,
    // which each answer overwrites.
    const board::BusOutcome* prev = nullptr;
    // The bound turns a job that never goes idle into a test failure instead of a hang.
    for (int i = 0; i < 100000; ++i) {
      const board::BusStep step = job.next(ctx, prev);
      if (step.kind == board::BusStep::Kind::Idle) return;
      last = host.answer(step);
      prev = &last;
    }
    FAIL() << "the job never went idle";
  }
  int errors() const {
    int n = 0;
    // The comparison adds 1 for each line that holds the word with a blank on both sides, as in
    // "PROG TEST error track 1".
    for (const auto& l : log) n += l.find(" error ") != std::string::npos;
    return n;
  }
};

// Builds a 16-byte header, with the tag, the payload length low byte first and four zero bytes,
// followed by the payload. A total of 20 therefore makes a file of 36 bytes.
Bytes afm(uint32_t total, uint8_t fill) {
  Bytes b(16 + total, fill);
  std::memcpy(b.data(), "AFMS10A\0", 8);
  for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<uint8_t>(total >> (8 * i));
  for (int i = 12; i < 16; ++i) b[i] = 0;
  return b;
}

void set_afm_table(Board& b, const std::vector<uint32_t>& addresses) {
  // The job compares the table at 0x30800 with a copy at 0x28000, so both are written alike: the
  // count, then one address every 4 bytes. A single address lands at 0x30804 and 0x28004.
  for (uint32_t base : {0x30800u, 0x28000u}) {
    b.put32(base, static_cast<uint32_t>(addresses.size()));
    for (size_t i = 0; i < addresses.size(); ++i) b.put32(base + 4 + 4 * static_cast<uint32_t>(i), addresses[i]);
  }
}

TEST(LumbrexTracks, PlacesEachAfmFileAtItsAddressInPiecesOf40Sectors) {
  Board b;
  FakeHost host;
  host.files = {afm(100000, 0x11), afm(20, 0x22)};  // 49 sectors, then 1
  set_afm_table(b, {0x40000, 0x60000});
  // The file is 100016 bytes but its 49 sectors hold 100352. This marker shows that the filler at
  // the end of the last sector is not copied into memory.
  b.memory[0x40000 + 100016] = 0x77;  // just past the first file: untouched
  auto job = board::make_lumbrex_track_job();
  b.run(*job, host);

  EXPECT_EQ(b.errors(), 0);
  EXPECT_EQ(std::memcmp(&b.memory[0x40000], host.files[0].data(), host.files[0].size()), 0);
  EXPECT_EQ(b.memory[0x40000 + 100016], 0x77);
  EXPECT_EQ(std::memcmp(&b.memory[0x60000], host.files[1].data(), 36), 0);
  EXPECT_EQ(b.memory[0x60000 + 36], 0);
  ASSERT_EQ(host.cdbs.size(), 6u);
  EXPECT_EQ(host.cdbs[0], (Bytes{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(host.cdbs[1], (Bytes{0x43, 0, 0, 0, 0, 0, 1, 0x03, 0x24, 0}));
  EXPECT_EQ(host.cdbs[2], (Bytes{0x28, 0, 0, 0, 0, 0, 0, 0, 40, 0}));
  // The first file is read as 40 + 9 sectors, and the second starts at block 49. Together they
  // have 100016 + 36 = 100052 bytes, the total in the done line.
  EXPECT_EQ(host.cdbs[3], (Bytes{0x28, 0, 0, 0, 0, 40, 0, 0, 9, 0}));
  EXPECT_EQ(host.cdbs[4], (Bytes{0x28, 0, 0, 0, 0, 49, 0, 0, 1, 0}));
  EXPECT_EQ(host.cdbs[5], (Bytes{0x1B, 0, 0, 0, 0, 0}));
  EXPECT_EQ(b.log.back(), "PROG TEST done tracks=2 bytes=100052");
}

TEST(LumbrexTracks, LogsEveryFailedCheckAndStillEndsTheService) {
  struct Case {
    const char* what;
    void (*setup)(Board&, FakeHost&);
    const char* error;
  };
  const Case cases[] = {
      {"copy differs", [](Board& b, FakeHost& h) { h.files = {afm(4, 1)}; set_afm_table(b, {0x40000}); b.put32(0x28004, 0x50000); },
       "AFM table copy at 0x28000 differs"},
      {"count vs tracks", [](Board& b, FakeHost& h) { h.files = {afm(4, 1), afm(4, 2)}; set_afm_table(b, {0x40000}); },
       "AFM table count 1 but last track 2"},
      {"not AFM", [](Board& b, FakeHost& h) { h.files = {Bytes(3000, 9)}; set_afm_table(b, {0x40000}); },
       "track 1 is no AFM file"},
      {"short reads", [](Board& b, FakeHost& h) { h.files = {afm(4, 1)}; h.short_reads = true; set_afm_table(b, {0x40000}); },
       "READ(10) track 1 block 0 status 00 bytes 0 of 2048"},
      {"outside memory", [](Board& b, FakeHost& h) { h.files = {afm(4, 1)}; set_afm_table(b, {0xFFFFFF00}); },
       "track 1 at 0xFFFFFF00 leaves board memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new board and host, so table entries and log lines of one case cannot
    // satisfy the next.
    Board b;
    FakeHost host;
    c.setup(b, host);
    auto job = board::make_lumbrex_track_job();
    b.run(*job, host);
    // The message may stand anywhere in the log, as a job can write more lines after an error. The
    // last command must still be 0x1B, so a failed check does not cut the closing command off.
    EXPECT_NE(std::find(b.log.begin(), b.log.end(), std::string("PROG TEST error ") + c.error), b.log.end())
        << testing::PrintToString(b.log);
    EXPECT_EQ(host.cdbs.back()[0], 0x1B);
  }
  // A track that is no AFM file is placed whole.
  Board b;
  FakeHost host;
  host.files = {Bytes(3000, 9)};
  set_afm_table(b, {0x40000});
  auto job = board::make_lumbrex_track_job();
  b.run(*job, host);
  EXPECT_EQ(b.memory[0x40000 + 2999], 9);
  // Without an AFM header whole sectors are placed: 3000 bytes take two, so the host's 0xEE filler
  // reaches up to byte 4095 and byte 4096 stays zero.
  EXPECT_EQ(b.memory[0x40000 + 3000], 0xEE);
  EXPECT_EQ(b.memory[0x40000 + 4096], 0);
}

TEST(LumbrexBackground, ModesWithPicturesReadBothTracksTheOthersStayOffTheBus) {
  for (uint16_t mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    Board b;
    FakeHost host;
    host.files = {Bytes(5000, 1), Bytes(100, 2)};
    b.put16(0x2F000, mode);
    auto job = board::make_lumbrex_background_job();
    b.run(*job, host);
    // Modes 0 and 2 read the two tracks: 5000 bytes are 3 sectors from block 0, and 100 bytes are
    // 1 sector at block 3. Modes 1 and 3 send no command at all, not even the closing 0x1B.
    const bool pictures = mode == 0 || mode == 2;
    EXPECT_EQ(b.errors(), 0);
    EXPECT_EQ(b.log.back(), "PROG TEST done mode=" + std::to_string(mode) +
                                " tracks=" + (pictures ? "2" : "0"));
    if (pictures) {
      ASSERT_EQ(host.cdbs.size(), 5u);
      EXPECT_EQ(host.cdbs[2], (Bytes{0x28, 0, 0, 0, 0, 0, 0, 0, 3, 0}));
      EXPECT_EQ(host.cdbs[3], (Bytes{0x28, 0, 0, 0, 0, 3, 0, 0, 1, 0}));
      EXPECT_EQ(host.cdbs[4][0], 0x1B);
    } else {
      EXPECT_TRUE(host.cdbs.empty());
    }
  }
}

// An AGC file image: count, then packets of one kind holding `triangles` each.
Bytes agc(std::vector<std::pair<uint8_t, int>> packets) {
  Bytes b(4, 0);
  for (auto [kind, tris] : packets) {
    const int per = kind == 0x20 ? 12 : kind == 0x21 ? 21 : 13;
    // The length n counts the head word and the triangle words but not the end word. It shares the
    // head word with the kind and must fit its low byte: 21 triangles of kind 0x20 give 1 + 12 *
    // 21 = 253.
    const int n = 1 + per * tris;
    std::vector<uint16_t> w(n, 0x1234);
    w[0] = static_cast<uint16_t>(kind << 8 | n);
    w.push_back(0xBEEF);
    // Head, data and end word make n + 1 words, so an even n needs one more word to keep the next
    // packet on a 4-byte boundary.
    if (n % 2 == 0) w.push_back(0);
    for (uint16_t x : w) b.push_back(x & 0xFF), b.push_back(x >> 8);
  }
  // The count leaves out its own 4 bytes.
  const uint32_t count = static_cast<uint32_t>(b.size() - 4);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(count >> (8 * i));
  return b;
}

TEST(LumbrexPlay, CountsFilesPacketsAndTrianglesAndRefusesBrokenPackets) {
  Board b;
  const Bytes one = agc({{0x20, 21}, {0x20, 1}, {0x22, 2}});
  const Bytes two = agc({{0x21, 3}});
  std::memcpy(&b.memory[0x40000], one.data(), one.size());
  // The second file goes to the next multiple of 4. The first has 4 + 508 + 28 + 56 = 596 bytes,
  // so here rounding changes nothing.
  const uint32_t second = 0x40000 + static_cast<uint32_t>((one.size() + 3) / 4 * 4);
  std::memcpy(&b.memory[second], two.data(), two.size());
  b.put32(0x30000, 2);
  b.put32(0x30004, 0x40000);
  b.put32(0x30008, second);
  b.put16(0x2FC00, 0x0088);
  FakeHost host;
  auto job = board::make_lumbrex_play_job();
  b.run(*job, host);
  EXPECT_EQ(b.errors(), 0) << testing::PrintToString(b.log);
  // Four packets in two files hold 21 + 1 + 2 + 3 = 27 triangles.
  EXPECT_EQ(b.log.back(), "PROG TEST done files=2 packets=4 triangles=27");
  EXPECT_TRUE(host.cdbs.empty());

  b.log.clear();
  // The packet starts after the 4-byte count, and its 253 words come before the end word. Clearing
  // the low byte there turns 0xBEEF into 0xBE00, and the error names the packet's start, 0x40004.
  b.memory[0x40000 + 4 + 2 * 253] = 0;  // first packet's end word broken
  b.put16(0x2FC00, 0x1234);
  auto again = board::make_lumbrex_play_job();
  b.run(*again, host);
  EXPECT_EQ(b.errors(), 2) << testing::PrintToString(b.log);
  EXPECT_EQ(b.log[0], "PROG TEST error AGC file 1 at 0x40000: packet at 0x40004 without its end word");
  EXPECT_EQ(b.log[1], "PROG TEST error palette entry 0 is 0x1234");
}

// Frame code of a flat picture at the given level.
Bytes frame_code(uint8_t grey, uint8_t level) {
  const uint32_t picture_bytes = 256 * 240 * 3 / 2;
  win::HGLOBAL pic = win::GlobalAlloc(win::GHND, picture_bytes);
  win::HGLOBAL code = win::GlobalAlloc(win::GHND, 131072);
  std::memset(win::GlobalLock(pic), grey, picture_bytes);
  win::GlobalUnlock(pic);
  const Bytes attributes(240, level);
  const int32_t n = COMPRESSVRL(pic, code, 240, nullptr, attributes.data());
  // An ASSERT cannot be used here, because it returns without a value and this function has to
  // return one.
  EXPECT_GT(n, 0);
  const uint8_t* p = static_cast<const uint8_t*>(win::GlobalLock(code));
  // Only the n bytes that the encoder reports are kept, and they are copied before the block is
  // freed.
  Bytes out(p, p + n);
  win::GlobalUnlock(code);
  win::GlobalFree(pic);
  win::GlobalFree(code);
  return out;
}

struct MovieRun {
  Board b;
  FakeHost host;
  void run() {
    auto job = board::make_wenthar_play_job();
    // The marker lies among bytes 16 to 131, which the first play test expects to be zero, so a
    // job that does not clear the block is noticed.
    b.memory[0x28000 + 100] = 0x55;  // the block is cleared at start
    b.run(*job, host);
  }
  // Reads one 32-bit field of the 16-byte entry i in the result block. The tests find the state at
  // offset 0, frames at 4, late at 8 and failures at 12.
  uint32_t entry(int i, int field) const { return b.u32(0x28000 + 16 * i + field); }
};

TEST(WentharPlay, DecodesEveryFrameOfEveryTrackAndLeavesTheResultBlock) {
  MovieRun m;
  std::vector<Bytes> frames;
  // Ninety frames make the first track longer than 65 sectors, so that a full piece of 64 follows
  // the single header sector. Each frame has its own grey level, from 40 to 129.
  for (int i = 0; i < 90; ++i) frames.push_back(frame_code(static_cast<uint8_t>(40 + i), 0));
  m.host.files = {fixture::mix_image(frames), fixture::mix_image({frames[0], frames[1]})};
  m.run();
  EXPECT_EQ(m.b.errors(), 0) << testing::PrintToString(m.b.log);
  EXPECT_EQ(m.b.log.back(), "PROG TEST done tracks=2 frames=92 failures=0 late=0 state=2");
  EXPECT_EQ(m.entry(0, 0), 2u);  // state 2, loop 0
  EXPECT_EQ(m.entry(0, 4), 92u);
  EXPECT_EQ(m.entry(0, 8), 0u);
  EXPECT_EQ(m.entry(0, 12), 0u);
  for (int i = 16; i < 132; ++i) EXPECT_EQ(m.b.memory[0x28000 + i], 0) << i;
  // TOC in MSF form, the first sector alone, then pieces of at most 64 sectors.
  const auto& c = m.host.cdbs;
  EXPECT_EQ(c[1], (Bytes{0x43, 2, 0, 0, 0, 0, 1, 0x03, 0x24, 0}));
  EXPECT_EQ(c[2][8], 1);
  const uint32_t sectors = m.host.sectors(0);
  ASSERT_GT(sectors, 65u);
  EXPECT_EQ(c[3][8], 64);
  EXPECT_EQ(c.back(), (Bytes{0x1B, 0, 0, 0, 0, 0}));
}

TEST(WentharPlay, SkipsBadTracksCountsDecodeFailuresAndHonoursTheSettings) {
  const Bytes good = frame_code(90, 2);
  Bytes broken = good;
  broken.resize(good.size() / 2);
  Bytes wrong_length = fixture::mix_image({good});
  // The changed byte makes the job read 8 sectors from the header while the track has 2, so the
  // track is reported and not counted.
  wrong_length[44] = 7;  // D no longer matches the track

  MovieRun m;
  m.host.files = {fixture::mix_image({good, broken, good}), Bytes(4096, 1), wrong_length};
  m.b.ctx.late = 5;
  // With stopped at 2 the run ends with frames=2 and state=1, though the first track has three
  // frames. The undecodable second frame is counted both as a frame and as a failure.
  m.b.ctx.stopped = 2;
  m.run();
  EXPECT_EQ(m.b.log.back(), "PROG TEST done tracks=1 frames=2 failures=1 late=5 state=1");
  EXPECT_EQ(m.entry(0, 0), 1u);
  EXPECT_EQ(m.entry(0, 4), 2u);
  EXPECT_EQ(m.entry(0, 8), 5u);
  EXPECT_EQ(m.entry(0, 12), 1u);
  EXPECT_EQ(m.b.errors(), 3) << testing::PrintToString(m.b.log);
  EXPECT_EQ(m.b.log[0], "PROG TEST error track 1 frame 2 does not decode");
  EXPECT_EQ(m.b.log[1], "PROG TEST error track 2 is no MIX file");
  EXPECT_EQ(m.b.log[2], "PROG TEST error track 3 header gives 8 sectors, the track has 2");
  EXPECT_TRUE(m.host.ended_late);
  EXPECT_EQ(m.host.cdbs.back()[0], 0xDC);
}

// A frame whose code ends before its last line segment is complete fails, also when it
// ends right after that segment's head, where the missing macroblocks could pass for
// null ones.
TEST(WentharPlay, CountsAFrameCutShortAsFailed) {
  const Bytes good = frame_code(90, 2);
  // The start value means that no head was found, and the ASSERT below then stops the test before
  // a cut is made.
  size_t last_head = good.size();
  for (size_t i = 0; i + 1 < good.size(); ++i)
    if (good[i] == 0xFF && good[i + 1] == 0xF8) last_head = i;
  ASSERT_LT(last_head, good.size());
  // Keeps the two marker bytes of the last head and the two bytes after them, and drops the rest
  // of the segment.
  const Bytes cut(good.begin(), good.begin() + long(last_head + 4));
  MovieRun m;
  m.host.files = {fixture::mix_image({good, cut, good})};
  m.run();
  // The run carries on after the failed frame: all three frames are counted, and one of them is a
  // failure.
  EXPECT_EQ(m.b.log.back(), "PROG TEST done tracks=1 frames=3 failures=1 late=0 state=2");
  EXPECT_EQ(m.b.log[0], "PROG TEST error track 1 frame 2 does not decode");
}

TEST(HasmorStart, ClearsTheBackgroundModeAndPalette) {
  Board b;
  // The mode and the palette start non-zero so that clearing them shows. The log is compared as a
  // whole, so any extra line, such as an error, fails the test.
  b.put16(0x2F000, 3);
  std::memset(&b.memory[0x2F800], 7, 512);
  FakeHost host;
  auto job = board::make_hasmor_start_job();
  b.run(*job, host);
  EXPECT_EQ(b.ctx.u16(0x2F000), 0);
  EXPECT_EQ(b.memory[0x2F800 + 511], 0);
  EXPECT_EQ(b.log, (std::vector<std::string>{"PROG TEST done mode=0"}));
}

}  // namespace
