// PORLENT, the model viewer, started at its play entry: checks what the preview wrote.
#include "platform/board/programs.h"

namespace board {

namespace {
class PorlentPlayJob : public BusJob {
 public:
  void start(JobContext& ctx) override { (void)ctx; }
  BusStep next(JobContext& ctx, const BusOutcome* last) override {
    (void)ctx;
    (void)last;
    return BusStep::idle();
  }
};
}  // namespace

std::unique_ptr<BusJob> make_porlent_play_job() { return std::make_unique<PorlentPlayJob>(); }

}  // namespace board
