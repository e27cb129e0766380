/*
 * Drives a CD read as a step machine: each call of next() judges the step before and returns the
 * following SCSI command. It passes from a readiness test to the table of contents, hands the
 * parsed tracks to plan(), then reads until no piece is waiting. Pieces from queue_read() gather
 * in inserts_, and next_read() puts them ahead of queue_. Failed checks are logged and do not stop
 * the sequence.
 */
#include "standin/cd_client.h"

#include <string>

namespace board::cd {

BusStep test_unit_ready() { return BusStep::command({0x00, 0, 0, 0, 0, 0}); }

BusStep read_toc(bool msf) {
  return BusStep::command({0x43, static_cast<uint8_t>(msf ? 0x02 : 0x00), 0, 0, 0, 0, 1,
                           static_cast<uint8_t>(kTocAllocation >> 8),
                           static_cast<uint8_t>(kTocAllocation & 0xFF), 0});
}

BusStep read10(uint32_t lba, uint16_t sectors) {
  return BusStep::command({0x28, 0, static_cast<uint8_t>(lba >> 24),
                           static_cast<uint8_t>(lba >> 16), static_cast<uint8_t>(lba >> 8),
                           static_cast<uint8_t>(lba), 0, static_cast<uint8_t>(sectors >> 8),
                           static_cast<uint8_t>(sectors & 0xFF), 0});
}

BusStep start_stop_unit() { return BusStep::command({0x1B, 0, 0, 0, 0, 0}); }

BusStep late_stop() { return BusStep::command({0xDC, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }

namespace {
// A descriptor's block address; MSF addresses count from the 150-block lead-in.
std::optional<uint32_t> descriptor_lba(const uint8_t* d, bool msf) {
  if (!msf)
    return (static_cast<uint32_t>(d[4]) << 24) | (static_cast<uint32_t>(d[5]) << 16) |
           (static_cast<uint32_t>(d[6]) << 8) | d[7];
  if (d[4] != 0 || d[6] >= 60 || d[7] >= 75) return std::nullopt;
  // Minutes count 4500 blocks and seconds 75, so 00:03:10 is 235 and gives block 85. Times before
  // 00:02:00 are refused, since subtracting 150 would wrap.
  const uint32_t x = d[5] * 4500u + d[6] * 75u + d[7];
  if (x < 150) return std::nullopt;
  return x - 150;
}
}  // namespace

std::optional<std::vector<TocTrack>> parse_toc(std::span<const uint8_t> reply, bool msf) {
  if (reply.size() < 4) return std::nullopt;
  const uint32_t length = (static_cast<uint32_t>(reply[0]) << 8) | reply[1];
  // The length field leaves out its own two bytes: two descriptors make a 20-byte reply with
  // length 18. A reply cut short or with bytes left over is refused.
  if (length + 2 != reply.size() || (reply.size() - 4) % 8 != 0) return std::nullopt;
  std::vector<TocTrack> tracks;
  std::optional<uint32_t> previous;
  bool lead_out = false;
  for (size_t at = 4; at < reply.size(); at += 8) {
    const uint8_t* d = reply.data() + at;
    const auto lba = descriptor_lba(d, msf);
    if (!lba || lead_out || (previous && *lba < *previous)) return std::nullopt;
    // A track's size is known only when the next descriptor gives its end: starts at 0 and 300
    // make 300 sectors. The lead-out closes the last track.
    if (!tracks.empty()) tracks.back().sectors = *lba - tracks.back().first_lba;
    if (d[2] == kLeadOut) {
      lead_out = true;
    } else {
      // Tracks must be numbered from 1 without gaps, so index + 1 is the track number.
      if (d[2] != tracks.size() + 1) return std::nullopt;
      tracks.push_back({d[2], *lba, 0});
    }
    previous = lba;
  }
  if (!lead_out) return std::nullopt;
  return tracks;
}

// Splits 70 sectors with a piece of 32 into 32, 32 and 6; 0 sectors give no piece. `piece` must be
// at least 1, or `done` would not advance.
std::vector<ReadPiece> read_pieces(uint32_t first_lba, uint32_t sectors, uint16_t piece) {
  std::vector<ReadPiece> out;
  for (uint32_t done = 0; done < sectors;) {
    const uint32_t n = sectors - done < piece ? sectors - done : piece;
    out.push_back({first_lba + done, static_cast<uint16_t>(n)});
    done += n;
  }
  return out;
}

namespace {
std::string hex2(uint8_t b) {
  static const char d[] = "0123456789ABCDEF";
  return {d[b >> 4], d[b & 15]};
}
}  // namespace

// `track` is an index into toc_, not a track number; the stored offset counts bytes from the
// track's start, `skip` included.
void CdReadJob::queue_read(size_t track, uint32_t skip, uint32_t sectors, uint16_t piece) {
  const TocTrack& t = toc_[track];
  for (const ReadPiece& p : read_pieces(t.first_lba + skip, sectors, piece))
    inserts_.push_back({track, (p.lba - t.first_lba) * kSectorSize, p});
}

BusStep CdReadJob::next_read(JobContext& ctx) {
  queue_.insert(queue_.begin(), inserts_.begin(), inserts_.end());
  inserts_.clear();
  if (queue_.empty()) {
    stage_ = Stage::Done;
    current_.reset();
    return finish(ctx);
  }
  current_ = queue_.front();
  queue_.erase(queue_.begin());
  stage_ = Stage::Read;
  return read10(current_->piece.lba, current_->piece.sectors);
}

BusStep CdReadJob::next(JobContext& ctx, const BusOutcome* last) {
  switch (stage_) {
    case Stage::Start:
      stage_ = Stage::Ready;
      return test_unit_ready();
    case Stage::Ready:
      if (!last || !last->good())
        ctx.error("TEST UNIT READY status " + hex2(last && last->status_sent ? last->status : 0xFF));
      stage_ = Stage::Toc;
      return read_toc(msf_);
    case Stage::Toc: {
      std::optional<std::vector<TocTrack>> tracks;
      if (last && last->good()) tracks = parse_toc(last->data, msf_);
      if (!tracks) {
        ctx.error("READ TOC reply refused");
        // An empty track list lets plan() run even without a usable reply.
        tracks.emplace();
      }
      toc_ = std::move(*tracks);
      plan(ctx, toc_);
      return next_read(ctx);
    }
    case Stage::Read: {
      // Copied, because next_read() replaces current_.
      const Pending p = *current_;
      const uint32_t expected = p.piece.sectors * kSectorSize;
      const size_t got = last ? last->data.size() : 0;
      if (!last || !last->good() || got < expected)
        ctx.error("READ(10) track " + std::to_string(toc_[p.track].number) + " block " +
                  std::to_string(p.piece.lba) + " status " +
                  hex2(last && last->status_sent ? last->status : 0xFF) + " bytes " +
                  std::to_string(got) + " of " + std::to_string(expected));
      if (last) {
        std::span<const uint8_t> data(last->data);
        // Surplus bytes are cut off, but a short reply is still passed on after its error.
        if (data.size() > expected) data = data.first(expected);
        received(ctx, p.track, p.offset, data);
      }
      const bool track_end = queue_.empty() || queue_.front().track != p.track;
      if (track_end) track_read(ctx, p.track);
      return next_read(ctx);
    }
    case Stage::Done:
      break;
  }
  return BusStep::idle();
}

}  // namespace board::cd
