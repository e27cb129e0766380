// LUMBREX, the motion player, at its three job entries: the track job (0x80A0) fetches
// the AFM files over the CD and places them at their table addresses, the background
// job (0x8080) fetches the two background pictures in the modes that have them, and
// the play entry (0x8060) checks the geometry, its table and the palette.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "standin/cd_client.h"
#include "standin/programs.h"

namespace board {

namespace {

constexpr uint32_t kAgcTable = 0x30000;
constexpr uint32_t kAfmTable = 0x30800;
constexpr uint32_t kAfmTableCopy = 0x28000;
constexpr uint32_t kBackgroundMode = 0x2F000;
constexpr uint32_t kPalette = 0x2FC00;
constexpr uint16_t kPaletteEntry0 = 0x0088;
constexpr uint32_t kMaxTracks = 99;
constexpr uint32_t kMaxAgcFiles = (kAfmTable - kAgcTable - 4) / 4;  // the table's room
constexpr uint16_t kTrackPiece = 40;
constexpr uint8_t kAfmMagic[8] = {'A', 'F', 'M', 'S', '1', '0', 'A', 0};
constexpr uint32_t kAfmHeaderSize = 16;

std::string hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", v);
  return b;
}

// The track job: table at 0x30800, its copy at 0x28000, one track per entry.
class TrackJob : public cd::CdReadJob {
 public:
  TrackJob() : CdReadJob(false) {}

  void start(JobContext& ctx) override {
    count_ = ctx.u32(kAfmTable);
    if (count_ > kMaxTracks) {
      ctx.error("AFM table count " + std::to_string(count_) + " above 99");
      count_ = kMaxTracks;
    }
    const uint32_t table_bytes = 4 + 4 * count_;
    std::vector<uint8_t> table(table_bytes), copy(table_bytes);
    ctx.read(kAfmTable, table.data(), table_bytes);
    ctx.read(kAfmTableCopy, copy.data(), table_bytes);
    if (table != copy) ctx.error("AFM table copy at 0x28000 differs");
    for (uint32_t i = 0; i < count_; ++i) addresses_.push_back(ctx.u32(kAfmTable + 4 + 4 * i));
  }

 protected:
  void plan(JobContext& ctx, const std::vector<cd::TocTrack>& toc) override {
    if (count_ != toc.size())
      ctx.error("AFM table count " + std::to_string(count_) + " but last track " +
                std::to_string(toc.size()));
    const size_t n = toc.size() < addresses_.size() ? toc.size() : addresses_.size();
    limits_.assign(n, 0);
    for (size_t i = 0; i < n; ++i) queue_read(i, 0, toc[i].sectors, kTrackPiece);
  }

  void received(JobContext& ctx, size_t track, uint32_t offset,
                std::span<const uint8_t> data) override {
    const cd::TocTrack& t = toc()[track];
    const uint64_t track_bytes = static_cast<uint64_t>(t.sectors) * cd::kSectorSize;
    if (offset == 0) {
      // The first piece decides how much of the track belongs to the file.
      if (data.size() >= kAfmHeaderSize && std::memcmp(data.data(), kAfmMagic, 8) == 0) {
        const uint32_t total = static_cast<uint32_t>(data[8]) | (data[9] << 8) |
                               (data[10] << 16) | (static_cast<uint32_t>(data[11]) << 24);
        limits_[track] = kAfmHeaderSize + static_cast<uint64_t>(total);
        if (limits_[track] > track_bytes) {
          ctx.error("track " + std::to_string(t.number) + " shorter than its AFM header says");
          limits_[track] = track_bytes;
        }
      } else {
        ctx.error("track " + std::to_string(t.number) + " is no AFM file");
        limits_[track] = track_bytes;
      }
      ++tracks_;
    }
    if (offset >= limits_[track]) return;
    uint64_t n = data.size();
    if (offset + n > limits_[track]) n = limits_[track] - offset;
    const uint64_t at = static_cast<uint64_t>(addresses_[track]) + offset;
    if (at > 0xFFFFFFFFu || !ctx.write(static_cast<uint32_t>(at), data.data(),
                                       static_cast<uint32_t>(n))) {
      ctx.error("track " + std::to_string(t.number) + " at " + hex(addresses_[track]) +
                " leaves board memory");
      return;
    }
    bytes_ += n;
  }

  BusStep finish(JobContext& ctx) override {
    ctx.done("tracks=" + std::to_string(tracks_) + " bytes=" + std::to_string(bytes_));
    return cd::start_stop_unit();
  }

 private:
  uint32_t count_ = 0;
  std::vector<uint32_t> addresses_;
  std::vector<uint64_t> limits_;  // bytes of each track that are placed
  uint32_t tracks_ = 0;
  uint64_t bytes_ = 0;
};

// The background job: modes 0 and 2 read tracks 1 and 2, modes 1 and 3 draw their
// background without the host.
class BackgroundJob : public cd::CdReadJob {
 public:
  BackgroundJob() : CdReadJob(false) {}

  void start(JobContext& ctx) override {
    mode_ = ctx.u16(kBackgroundMode);
    if (mode_ == 0 || mode_ == 2) return;
    if (mode_ != 1 && mode_ != 3) ctx.error("background mode " + std::to_string(mode_));
    ctx.done("mode=" + std::to_string(mode_) + " tracks=0");
    quiet_ = true;
  }

  BusStep next(JobContext& ctx, const BusOutcome* last) override {
    if (quiet_) return BusStep::idle();
    return CdReadJob::next(ctx, last);
  }

 protected:
  void plan(JobContext& ctx, const std::vector<cd::TocTrack>& toc) override {
    if (toc.size() != 2)
      ctx.error("background needs 2 tracks, the disc has " + std::to_string(toc.size()));
    for (size_t i = 0; i < toc.size() && i < 2; ++i)
      queue_read(i, 0, toc[i].sectors, kTrackPiece);
  }

  void received(JobContext&, size_t track, uint32_t offset, std::span<const uint8_t>) override {
    if (offset == 0) ++tracks_;
    (void)track;
  }

  BusStep finish(JobContext& ctx) override {
    ctx.done("mode=" + std::to_string(mode_) + " tracks=" + std::to_string(tracks_));
    return cd::start_stop_unit();
  }

 private:
  uint16_t mode_ = 0;
  bool quiet_ = false;
  uint32_t tracks_ = 0;
};

// Walks the AGC file at `address` (a 32-bit byte count, then the packets): counts its
// packets and triangles, false at the first malformed packet.
bool walk_agc(const JobContext& ctx, uint32_t address, uint32_t& packets, uint32_t& triangles,
              std::string& why) {
  const uint32_t count = ctx.u32(address);
  const uint64_t end = static_cast<uint64_t>(address) + 4 + count;
  if (end > ctx.memory().size()) {
    why = "runs past board memory";
    return false;
  }
  if (count % 4 != 0) {
    why = "byte count " + std::to_string(count) + " not a multiple of 4";
    return false;
  }
  for (uint64_t at = static_cast<uint64_t>(address) + 4; at < end;) {
    const uint32_t a = static_cast<uint32_t>(at);
    const uint16_t header = ctx.u16(a);
    const uint32_t kind = header >> 8, n = header & 0xFF;
    uint32_t per = 0;
    if (kind == 0x20) per = 12;
    if (kind == 0x21) per = 21;
    if (kind == 0x22) per = 13;
    const uint64_t size = 2ull * n + 2 + (n % 2 == 0 ? 2 : 0);
    if (per == 0 || n < 1 || (n - 1) % per != 0 || at + size > end) {
      why = "bad packet header " + hex(header) + " at " + hex(a);
      return false;
    }
    if (ctx.u16(a + 2 * n) != 0xBEEF || (n % 2 == 0 && ctx.u16(a + 2 * n + 2) != 0)) {
      why = "packet at " + hex(a) + " without its end word";
      return false;
    }
    ++packets;
    triangles += (n - 1) / per;
    at += size;
  }
  return true;
}

// The play entry: the AGC table at 0x30000 and every file it names, and the palette.
class PlayJob : public BusJob {
 public:
  void start(JobContext& ctx) override {
    uint32_t files = ctx.u32(kAgcTable);
    if (files > kMaxAgcFiles) {
      ctx.error("AGC table count " + std::to_string(files) + " too large");
      files = 0;
    }
    uint32_t packets = 0, triangles = 0;
    for (uint32_t i = 0; i < files; ++i) {
      const uint32_t address = ctx.u32(kAgcTable + 4 + 4 * i);
      std::string why;
      if (address % 4 != 0) ctx.error("AGC file " + std::to_string(i + 1) + " at " + hex(address) + " not on a multiple of 4");
      if (!walk_agc(ctx, address, packets, triangles, why))
        ctx.error("AGC file " + std::to_string(i + 1) + " at " + hex(address) + ": " + why);
    }
    if (ctx.u16(kPalette) != kPaletteEntry0) ctx.error("palette entry 0 is " + hex(ctx.u16(kPalette)));
    ctx.done("files=" + std::to_string(files) + " packets=" + std::to_string(packets) +
             " triangles=" + std::to_string(triangles));
  }
  BusStep next(JobContext&, const BusOutcome*) override { return BusStep::idle(); }
};

}  // namespace

std::unique_ptr<BusJob> make_lumbrex_track_job() { return std::make_unique<TrackJob>(); }
std::unique_ptr<BusJob> make_lumbrex_background_job() { return std::make_unique<BackgroundJob>(); }
std::unique_ptr<BusJob> make_lumbrex_play_job() { return std::make_unique<PlayJob>(); }

}  // namespace board
