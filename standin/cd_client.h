// The initiator's side of the emulated CD drive, shared by the board programs that
// read tracks: the command blocks they send and the decoding of the TOC reply.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "standin/bus_job.h"

namespace board::cd {

inline constexpr uint32_t kSectorSize = 2048;
inline constexpr uint16_t kTocAllocation = 804;  // a header and 100 descriptors
inline constexpr uint8_t kLeadOut = 0xAA;

BusStep test_unit_ready();
BusStep read_toc(bool msf);  // start track 1
BusStep read10(uint32_t lba, uint16_t sectors);
BusStep start_stop_unit();
BusStep late_stop();  // the vendor command 0xDC

// One track of the TOC: its number, first block and length in sectors.
struct TocTrack {
  uint8_t number = 0;
  uint32_t first_lba = 0;
  uint32_t sectors = 0;
};

// The tracks of a TOC reply in either address form, each sized by the start of the
// next descriptor (the lead-out for the last): nothing when the reply is malformed
// (short, no lead-out, addresses going backwards, bad header).
std::optional<std::vector<TocTrack>> parse_toc(std::span<const uint8_t> reply, bool msf);

// Splits `sectors` blocks from `first_lba` into READ(10)s of at most `piece` sectors.
struct ReadPiece {
  uint32_t lba;
  uint16_t sectors;
};
std::vector<ReadPiece> read_pieces(uint32_t first_lba, uint32_t sectors, uint16_t piece);

// A job that reads tracks over the emulated CD: TEST UNIT READY, READ TOC, then the
// READ(10) pieces its program queues, then its final command. Every check that fails
// is logged and the job goes on with its next step.
class CdReadJob : public BusJob {
 public:
  explicit CdReadJob(bool msf_toc) : msf_(msf_toc) {}
  BusStep next(JobContext& ctx, const BusOutcome* last) override;

 protected:
  // The TOC is known: queue the pieces to read (an empty queue goes to finish()).
  virtual void plan(JobContext& ctx, const std::vector<TocTrack>& toc) = 0;
  // A piece arrived: `offset` is its byte offset in the track, `data` what the host
  // sent (logged already when short or without GOOD status).
  virtual void received(JobContext& ctx, size_t track, uint32_t offset,
                        std::span<const uint8_t> data) = 0;
  // The last queued piece of a track has been handled; may queue more for it.
  virtual void track_read(JobContext& ctx, size_t track) { (void)ctx, (void)track; }
  // Logs the done line and gives the command that ends the service.
  virtual BusStep finish(JobContext& ctx) = 0;

  // Queues READ(10)s of at most `piece` sectors over `sectors` blocks of the track,
  // starting `skip` sectors into it, ahead of everything queued later.
  void queue_read(size_t track, uint32_t skip, uint32_t sectors, uint16_t piece);
  const std::vector<TocTrack>& toc() const { return toc_; }

 private:
  struct Pending {
    size_t track;
    uint32_t offset;  // bytes into the track
    ReadPiece piece;
  };
  BusStep next_read(JobContext& ctx);

  enum class Stage : uint8_t { Start, Ready, Toc, Read, Done };
  bool msf_;
  Stage stage_ = Stage::Start;
  std::vector<TocTrack> toc_;
  std::vector<Pending> queue_;   // in order of sending
  std::vector<Pending> inserts_; // queued by the current callback, go first
  std::optional<Pending> current_;
};

}  // namespace board::cd
