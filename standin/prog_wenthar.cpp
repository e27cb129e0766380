// WENTHAR, the movie player, at its play entry (0x8060): reads every MIX track over
// the CD, checks its header against the track, walks its index, decodes every frame
// with the VRL codec and leaves the play result block at 0x28000.
#include <cstring>
#include <string>
#include <vector>

#include "codec/vrldll.h"
#include "standin/cd_client.h"
#include "standin/programs.h"
#include "platform/win/globalmem.h"

namespace board {

namespace {

constexpr uint32_t kResult = 0x28000;
// start() clears all 132 bytes and finish() writes the first 16, so the rest of the block stays
// zero.
constexpr uint32_t kResultSize = 132;
constexpr uint16_t kTrackPiece = 64;
constexpr uint32_t kIndexStart = 52;
constexpr uint8_t kEntryFrame = 3, kEntryPad = 4, kEntryEnd = 5;
constexpr int16_t kPictureHeight = 240;
constexpr uint32_t kPictureBytes = 256 * kPictureHeight * 3 / 2;  // YYUV 4:2:0
constexpr uint16_t kStatePlayed = 2, kStateStopped = 1;

uint32_t le32(const uint8_t* p) {
  // The top byte is widened before the shift because p[3] promotes to int, where 0x80 or more
  // shifted by 24 does not fit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One global memory block, freed on every path.
class Block {
 public:
  explicit Block(uint32_t bytes) : h_(win::GlobalAlloc(win::GHND, bytes)) {}
  ~Block() {
    if (h_) win::GlobalFree(h_);
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  win::HGLOBAL handle() const { return h_; }
  // The caller keeps n within the allocated size, as decode() does by using one size for both.
  // False means that the block could not be allocated or locked.
  bool fill(const uint8_t* data, uint32_t n) {
    void* p = h_ ? win::GlobalLock(h_) : nullptr;
    if (!p) return false;
    if (n) std::memcpy(p, data, n);
    win::GlobalUnlock(h_);
    return true;
  }

 private:
  win::HGLOBAL h_;
};

class MoviePlayJob : public cd::CdReadJob {
 public:
  MoviePlayJob() : CdReadJob(true) {}

  void start(JobContext& ctx) override { ctx.fill(kResult, 0, kResultSize); }

 protected:
  void plan(JobContext&, const std::vector<cd::TocTrack>& toc) override {
    // tracks_ runs parallel to the table of contents, so one index serves both. Only the first
    // sector of each track is queued here; track_read() asks for the rest once the header has
    // passed.
    tracks_.assign(toc.size(), {});
    for (size_t i = 0; i < toc.size(); ++i) queue_read(i, 0, 1, 1);
  }

  void received(JobContext&, size_t track, uint32_t offset,
                std::span<const uint8_t> data) override {
    TrackData& t = tracks_[track];
    if (t.skipped || data.empty()) return;
    if (t.bytes.size() < offset + data.size()) t.bytes.resize(offset + data.size());
    std::memcpy(t.bytes.data() + offset, data.data(), data.size());
  }

  // Does its work in two passes for a track of more than one sector: the first checks the header
  // and queues sectors 1 onward, the second finds header_checked set and goes on to walk(). A
  // one-sector track does both in one pass.
  void track_read(JobContext& ctx, size_t track) override {
    TrackData& t = tracks_[track];
    const cd::TocTrack& toc_track = toc()[track];
    const std::string name = "track " + std::to_string(toc_track.number);
    if (t.skipped) return;
    if (!t.header_checked) {
      t.header_checked = true;
      if (t.bytes.size() < cd::kSectorSize || std::memcmp(t.bytes.data(), "MIX\0", 4) != 0) {
        ctx.error(name + " is no MIX file");
        return skip(t);
      }
      t.header_sectors = le32(&t.bytes[40]);
      // The counts at bytes 40 and 44 must add up to the track, such as 4 and 96 for 100 sectors.
      // The 64-bit sum cannot wrap, and the match keeps the header area inside the track, on which
      // the index loop in walk() relies.
      const uint64_t sectors = static_cast<uint64_t>(t.header_sectors) + le32(&t.bytes[44]);
      if (t.header_sectors == 0 || sectors != toc_track.sectors) {
        ctx.error(name + " header gives " + std::to_string(sectors) + " sectors, the track has " +
                  std::to_string(toc_track.sectors));
        return skip(t);
      }
      if (toc_track.sectors > 1) {
        queue_read(track, 1, toc_track.sectors - 1, kTrackPiece);
        return;
      }
    }
    if (t.bytes.size() < static_cast<uint64_t>(toc_track.sectors) * cd::kSectorSize) {
      ctx.error(name + " not read whole");
      return skip(t);
    }
    walk(ctx, t, name);
    t.bytes = {};
  }

  BusStep finish(JobContext& ctx) override {
    uint16_t state = kStatePlayed;
    uint32_t frames = frames_;
    uint32_t late = 0;
    // A stop can lower the frame count but not raise it: with 120 frames walked, a stop at 50
    // reports 50 and a stop at 200 reports 120, both with the stopped state.
    if (ctx.stopped) {
      state = kStateStopped;
      if (*ctx.stopped < frames) frames = *ctx.stopped;
    }
    if (ctx.late) late = *ctx.late;
    uint8_t entry[16] = {};
    put16(entry, state);
    put16(entry + 2, 0);
    put32(entry + 4, frames);
    put32(entry + 8, late);
    put32(entry + 12, failures_);
    ctx.write(kResult, entry, sizeof entry);
    ctx.done("tracks=" + std::to_string(played_) + " frames=" + std::to_string(frames) +
             " failures=" + std::to_string(failures_) + " late=" + std::to_string(late) +
             " state=" + std::to_string(state));
    // Tests whether late is set, not its value, so a late count of 0 still ends with late_stop().
    return ctx.late ? cd::late_stop() : cd::start_stop_unit();
  }

 private:
  struct TrackData {
    std::vector<uint8_t> bytes;
    bool header_checked = false;
    bool skipped = false;
    uint32_t header_sectors = 0;
  };

  void skip(TrackData& t) {
    t.skipped = true;
    t.bytes = {};
  }

  // The index from byte 52 of the header area: frame entries decoded from the data
  // area in order, one pad entry, the end entry.
  void walk(JobContext& ctx, const TrackData& t, const std::string& name) {
    const uint64_t header_bytes = static_cast<uint64_t>(t.header_sectors) * cd::kSectorSize;
    uint64_t data_at = header_bytes;
    uint32_t frames = 0, failures = 0;
    bool ended = false, padded = false;
    for (uint64_t at = kIndexStart; at + 4 <= header_bytes; at += 4) {
      const uint8_t* e = &t.bytes[at];
      // An entry is a 16-bit little-endian size and a type byte; the fourth byte is not read. The
      // sizes alone place the frames: after frames of 5000 and 3000 bytes the next starts 8000
      // bytes into the data area.
      const uint16_t size = static_cast<uint16_t>(e[0] | (e[1] << 8));
      const uint8_t type = e[2];
      if (type == kEntryEnd) {
        ended = true;
        break;
      }
      if (type == kEntryPad) {
        padded = true;
        if (data_at + size != t.bytes.size())
          ctx.error(name + " padding does not end the data area");
        continue;
      }
      if (type != kEntryFrame || padded) {
        // ended stays false on this way out, so the missing end entry is logged as well.
        ctx.error(name + " index entry " + std::to_string((at - kIndexStart) / 4) + " of type " +
                  std::to_string(type) + " out of place");
        break;
      }
      ++frames;
      if (data_at + size > t.bytes.size()) {
        ctx.error(name + " frame " + std::to_string(frames) + " runs past the data area");
        ++failures;
        // With data_at at the end, later frames of nonzero size fail too instead of being decoded
        // from the wrong place.
        data_at = t.bytes.size();
        continue;
      }
      if (!decode(&t.bytes[data_at], size)) {
        ctx.error(name + " frame " + std::to_string(frames) + " does not decode");
        ++failures;
      }
      data_at += size;
    }
    if (!ended) ctx.error(name + " index has no end entry");
    frames_ += frames;
    failures_ += failures;
    // A track counts as played even when some of its frames failed, and frames includes the failed
    // ones; skipped tracks do not get here.
    ++played_;
  }

  bool decode(const uint8_t* code, uint16_t size) {
    Block in(size);
    // A failed allocation counts as a frame that does not decode. One picture block serves all
    // frames, while the input block lives for a single call.
    if (!picture_.handle() || !in.handle() || !in.fill(code, size)) return false;
    return UNCOMPRESSVRL(in.handle(), picture_.handle(), kPictureHeight) == 1;
  }

  std::vector<TrackData> tracks_;
  Block picture_{kPictureBytes};
  uint32_t frames_ = 0, failures_ = 0, played_ = 0;
};

}  // namespace

std::unique_ptr<BusJob> make_wenthar_play_job() { return std::make_unique<MoviePlayJob>(); }

}  // namespace board
