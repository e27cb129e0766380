// The background initialiser hasmor.bin, started at its boot entry (0x8100): clears
// the background mode word and the background palette, with no bus activity.
#include "standin/programs.h"

namespace board {

namespace {
constexpr uint32_t kBackgroundMode = 0x2F000;
constexpr uint32_t kBackgroundPalette = 0x2F800;
constexpr uint32_t kBackgroundPaletteSize = 512;

class HasmorStartJob : public BusJob {
 public:
  void start(JobContext& ctx) override {
    ctx.fill(kBackgroundMode, 0, 2);
    ctx.fill(kBackgroundPalette, 0, kBackgroundPaletteSize);
    ctx.done("mode=0");
  }
  BusStep next(JobContext&, const BusOutcome*) override { return BusStep::idle(); }
};
}  // namespace

std::unique_ptr<BusJob> make_hasmor_start_job() { return std::make_unique<HasmorStartJob>(); }

}  // namespace board
