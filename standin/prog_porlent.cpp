// PORLENT, the model viewer, started at its play entry: checks what the preview wrote
// (mode word, packet total and packets, box, palette) at START; no bus activity.
#include <cstdio>
#include <string>

#include "standin/programs.h"

namespace board {

namespace {

constexpr uint32_t kModeAddress = 0x8020;
constexpr uint32_t kBoxAddress = 0x2F7F0;
constexpr uint32_t kPaletteAddress = 0x2FC00;
constexpr uint32_t kGeometryAddress = 0x40000;

// n is the low byte of a packet's header word and counts that word too, so t triangles give n = 1
// + t * words_per_triangle. Each limit is the largest such n that fits a byte: 1 + 21 * 12 = 253,
// where one more triangle would give 265.
struct PacketKind {
  uint8_t kind;
  uint32_t words_per_triangle;
  uint32_t limit;  // the largest word count n
};
constexpr PacketKind kKinds[] = {{0x20, 12, 253}, {0x21, 21, 253}, {0x22, 13, 248}};

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
  return buf;
}

class PorlentPlayJob : public BusJob {
 public:
  void start(JobContext& ctx) override {
    uint16_t mode = ctx.u16(kModeAddress);
    if (mode > 1) ctx.error("mode word " + std::to_string(mode));
    if (uint16_t z = ctx.u16(kModeAddress + 2); z != 0) ctx.error("word at 0x8022 is " + std::to_string(z));

    uint32_t total = ctx.u32(kGeometryAddress);
    uint32_t packets = 0, triangles = 0;
    // Summed in 64 bits so that a huge total cannot wrap round and pass the memory check. The
    // total leaves out its own four bytes.
    uint64_t end = static_cast<uint64_t>(kGeometryAddress) + 4 + total;
    if (end > ctx.memory().size()) {
      ctx.error("packet total " + std::to_string(total) + " leaves memory");
    } else {
      uint32_t a = kGeometryAddress + 4;
      // The walk ends at the first bad packet, since the next one is found only through its size;
      // the summary then counts just the packets before it.
      while (a < end) {
        if (!walk_packet(ctx, a, static_cast<uint32_t>(end), &triangles)) break;
        ++packets;
      }
    }

    int16_t box[6];
    for (int i = 0; i < 6; ++i) box[i] = static_cast<int16_t>(ctx.u16(kBoxAddress + 2 * i));
    for (int i = 0; i < 3; ++i) {
      if (box[i] > box[i + 3]) {
        ctx.error("box word " + std::to_string(i) + " " + std::to_string(box[i]) + " > " +
                  std::to_string(box[i + 3]));
      }
    }
    if (uint16_t p0 = ctx.u16(kPaletteAddress); p0 != 0x0088) ctx.error("palette entry 0 is " + hex(p0));

    ctx.done("mode=" + std::to_string(mode) + " packets=" + std::to_string(packets) +
             " triangles=" + std::to_string(triangles) + " bytes=" + std::to_string(total));
  }

  BusStep next(JobContext&, const BusOutcome*) override { return BusStep::idle(); }

 private:
  // Checks the packet at *a and moves past it; false (logged) when it is malformed.
  static bool walk_packet(JobContext& ctx, uint32_t& a, uint32_t end, uint32_t* triangles) {
    if (end - a < 4) {
      ctx.error("packet at " + hex(a) + " cut short");
      return false;
    }
    uint16_t header = ctx.u16(a);
    uint8_t kind = static_cast<uint8_t>(header >> 8);
    uint32_t n = header & 0xFF;
    const PacketKind* k = nullptr;
    for (const PacketKind& pk : kKinds) if (pk.kind == kind) k = &pk;
    if (k == nullptr) {
      ctx.error("packet at " + hex(a) + " has kind " + hex(kind));
      return false;
    }
    // n words, the end word, and a zero word when n is even, so every size is a multiple of 4. n =
    // 13 gives 28 bytes with the end word at 26; n = 22 gives 48 with the end word at 44 and the
    // zero at 46.
    uint32_t size = 2 * n + 2 + (n % 2 == 0 ? 2 : 0);
    // The test for n < 2 comes first: 0 would wrap in n - 1, and 1 would pass the remainder test
    // with no triangle.
    if (n < 2 || n > k->limit || (n - 1) % k->words_per_triangle != 0) {
      ctx.error("packet at " + hex(a) + " has " + std::to_string(n) + " words");
      return false;
    }
    // Must precede the reads below, which lie within size bytes of a. It also keeps a from passing
    // end, on which the unsigned end - a depends.
    if (size > end - a) {
      ctx.error("packet at " + hex(a) + " runs past the total");
      return false;
    }
    if (ctx.u16(a + 2 * n) != 0xBEEF || (n % 2 == 0 && ctx.u16(a + 2 * n + 2) != 0)) {
      ctx.error("packet at " + hex(a) + " has no end word");
      return false;
    }
    *triangles += (n - 1) / k->words_per_triangle;
    a += size;
    return true;
  }
};

}  // namespace

std::unique_ptr<BusJob> make_porlent_play_job() { return std::make_unique<PorlentPlayJob>(); }

}  // namespace board
