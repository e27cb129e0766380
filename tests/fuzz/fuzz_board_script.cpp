// The script reader on any bytes, then the script initiator played to its end: every
// step it gives is one the target can carry out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "standin/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<board::ScriptLine> lines;
  board::LineError e;
  if (!board::parse_script(text, &lines, &e)) {
    if (e.line == 0 || e.why.empty()) std::abort();
    return 0;
  }
  size_t steps = lines.size();
  auto job = board::make_script_job(std::move(lines));
  std::vector<uint8_t> mem(16);
  board::JobContext ctx("SCRIPT", mem, nullptr);
  board::BusOutcome none;
  for (size_t i = 0; i <= steps; ++i) {
    board::BusStep s = job->next(ctx, i == 0 ? nullptr : &none);
    if (s.kind == board::BusStep::Kind::Command && (s.cdb.empty() || s.cdb.size() > 12)) std::abort();
    if (s.kind == board::BusStep::Kind::Select && (s.selection[1] & 0xC0) != 0) std::abort();
    if (s.kind == board::BusStep::Kind::Event && (s.event == 0x20 || s.event == 0x40 || s.event == 0xC0))
      std::abort();
  }
  if (job->next(ctx, &none).kind != board::BusStep::Kind::Idle) std::abort();
  return 0;
}
