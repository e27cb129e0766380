// The board programs' jobs on any bytes: MIX and AFM tracks as the CD serves them to
// the movie player and the player's track job, and board memory as the play check
// finds it. Every job must end (go idle) with its memory accesses in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "standin/programs.h"
#include "standin/tests/cd_drive.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kMemory = 0x80000;  // enough for every table; larger addresses fail

// A CD drive with the given tracks, answering like the host's emulation; `short_reads`
// answers READ(10) with one sector less, `refuse` every third command with CHECK CONDITION.
struct Host : boardtest::CdDrive {
  bool short_reads = false;
  bool refuse = false;
  int commands = 0;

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
      out.data = toc(c);
    } else if (c[0] == 0x28) {
      out.data = read10(c, short_reads, 0);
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
    host.files.emplace_back(rest.begin() + static_cast<long>(a), rest.begin() + static_cast<long>(b));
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
