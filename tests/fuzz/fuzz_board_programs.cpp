// The board programs' jobs on any bytes: MIX and AFM tracks as the CD serves them to
// the movie player and the player's track job, and board memory as the play check
// finds it. Every job must end (go idle) with its memory accesses in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/board/programs.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kMemory = 0x80000;  // enough for every table; larger addresses fail

// A CD drive with the given tracks, answering like the host's emulation; `short_reads`
// answers READ(10) with one sector less, `refuse` every third command with CHECK CONDITION.
struct Host {
  std::vector<Bytes> tracks;
  bool short_reads = false;
  bool refuse = false;
  int commands = 0;

  uint32_t sectors(size_t i) const { return tracks[i].empty() ? 1 : static_cast<uint32_t>((tracks[i].size() + 2047) / 2048); }
  uint32_t first(size_t i) const {
    uint32_t lba = 0;
    for (size_t k = 0; k < i; ++k) lba += sectors(k);
    return lba;
  }

  board::BusOutcome answer(const board::BusStep& step) {
    board::BusOutcome out;
    out.cdb = step.cdb;
    out.status_sent = true;
    if (refuse && ++commands % 3 == 0) {
      out.status = 2;
      return out;
    }
    const Bytes& c = step.cdb;
    if (c.empty()) std::abort();
    if (c[0] == 0x43) {
      const bool msf = c[1] & 2;
      out.data.assign(4, 0);
      for (size_t i = 0; i <= tracks.size(); ++i) {
        const uint32_t lba = first(i);
        Bytes d = {0, 4, static_cast<uint8_t>(i == tracks.size() ? 0xAA : i + 1), 1, 0, 0, 0, 0};
        if (msf) {
          const uint32_t x = lba + 150;
          d[5] = static_cast<uint8_t>(x / 4500), d[6] = (x / 75) % 60, d[7] = x % 75;
        } else {
          for (int k = 0; k < 4; ++k) d[4 + k] = static_cast<uint8_t>(lba >> (24 - 8 * k));
        }
        out.data.insert(out.data.end(), d.begin(), d.end());
      }
      out.data[1] = static_cast<uint8_t>(out.data.size() - 2);
    } else if (c[0] == 0x28) {
      const uint32_t lba = (c[2] << 24) | (c[3] << 16) | (c[4] << 8) | c[5];
      uint32_t count = (c[7] << 8) | c[8];
      if (short_reads && count > 0) --count;
      for (size_t i = 0; i < tracks.size(); ++i) {
        if (lba < first(i) || lba >= first(i) + sectors(i)) continue;
        out.data.assign(static_cast<size_t>(count) * 2048, 0);
        const size_t from = static_cast<size_t>(lba - first(i)) * 2048;
        for (size_t k = 0; k < out.data.size() && from + k < tracks[i].size(); ++k) out.data[k] = tracks[i][from + k];
      }
    }
    return out;
  }
};

void put32(Bytes& m, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) m[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  const size_t ntracks = 1 + data[1] % 3;
  const Bytes rest(data + 2, data + size);
  static Bytes memory(kMemory);
  std::fill(memory.begin(), memory.end(), 0);
  board::JobContext ctx("FUZZ", memory, nullptr);
  if (mode & 0x10) ctx.late = 3;
  if (mode & 0x20) ctx.stopped = 1;

  std::unique_ptr<board::BusJob> job;
  Host host;
  host.short_reads = mode & 0x40;
  host.refuse = mode & 0x80;
  for (size_t i = 0; i < ntracks; ++i) {
    const size_t a = rest.size() * i / ntracks, b = rest.size() * (i + 1) / ntracks;
    host.tracks.emplace_back(rest.begin() + static_cast<long>(a), rest.begin() + static_cast<long>(b));
  }
  switch (mode & 3) {
    case 0:
      job = board::make_wenthar_play_job();
      break;
    case 1:
      // The table names each track; the last one near the end of memory.
      for (uint32_t base : {0x30800u, 0x28000u}) {
        put32(memory, base, static_cast<uint32_t>(ntracks));
        for (uint32_t i = 0; i < ntracks; ++i) put32(memory, base + 4 + 4 * i, 0x40000 + i * 0x1C000);
      }
      job = board::make_lumbrex_track_job();
      break;
    case 2:
      for (size_t i = 0; i < rest.size() && 0x2FC00 + i < kMemory; ++i) memory[0x2FC00 + i] = rest[i];
      job = board::make_lumbrex_play_job();
      break;
    default:
      memory[0x2F000] = static_cast<uint8_t>(data[1] & 3);
      job = board::make_lumbrex_background_job();
      break;
  }
  job->start(ctx);
  board::BusOutcome last;
  const board::BusOutcome* prev = nullptr;
  for (int i = 0; i < 100000; ++i) {
    const board::BusStep step = job->next(ctx, prev);
    if (step.kind == board::BusStep::Kind::Idle) return 0;
    if (step.kind != board::BusStep::Kind::Command || step.cdb.empty() || step.cdb.size() > 12) std::abort();
    last = host.answer(step);
    prev = &last;
  }
  std::abort();  // a job that never ends
}
