#include "boardtools/yallik/yallik.h"

#include <cstdio>
#include <new>
#include <vector>

#include "boardlink/dos_utils.h"
#include "boardlink/memory_map.h"
#include "boardlink/pio.h"
#include "boardtools/yallik/messages.h"
#include "platform/dos/files.h"
#include "platform/dos/outfile.h"
#include "platform/dos/services.h"
#include "platform/dos/textout.h"

namespace yallik {

namespace {

// The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 would not
// fit a signed int.
uint32_t le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The texts passed in take the late count first and the frame count second; snprintf cuts a line
// longer than 255 bytes.
std::string format(const char* text, uint32_t a, uint32_t b) {
  char line[256];
  std::snprintf(line, sizeof line, text, a, b);
  return line;
}

// Closes the device on every way out.
struct Device {
  int handle = -1;
  ~Device() {
    if (handle >= 0) dos::handle_close(handle);
  }
};

}  // namespace

PlayResult decode_play_result(std::span<const uint8_t, PLAY_RESULT_SIZE> block) {
  PlayResult result;
  std::array<LoopResult, 4>& loops = result.loops;
  for (size_t i = 0; i < loops.size(); ++i) {
    // Entries lie 16 bytes apart but 12 are used: state at 0, loop at 2, frames at 4 and late at
    // 8.
    const uint8_t* e = block.data() + 16 * i;
    loops[i].state = static_cast<uint16_t>(e[0] | (e[1] << 8));
    loops[i].loop = static_cast<uint16_t>(e[2] | (e[3] << 8));
    loops[i].frames = le32(e + 4);
    loops[i].late = le32(e + 8);
  }
  return result;
}

std::string play_report(const PlayResult& result) {
  const std::array<LoopResult, 4>& loops = result.loops;
  // Scans from the last entry so that the highest played one decides: with entries 0 and 2 played,
  // entry 2 is reported and late frames in entry 0 are not mentioned.
  for (int i = 3; i >= 0; --i) {
    const LoopResult& r = loops[static_cast<size_t>(i)];
    if (r.state != LOOP_PLAYED) continue;
    if (r.late == 0) return msg::KEPT_UP;
    return std::string(msg::TOO_LATE) + format(msg::LATE_OF_ALL, r.late, r.frames);
  }
  const LoopResult& first = loops[0];
  if (first.state == LOOP_STOPPED) {
    if (first.late == 0) return msg::KEPT_UP;
    return std::string(msg::TOO_LATE) + format(msg::LATE_OF_PLAYED, first.late, first.frames);
  }
  return msg::NOT_STARTED;
}

bool write_play_report(const std::string& path, const PlayResult& result) {
  const std::string report = dos::encode_text(play_report(result));
  dos::OutputFile out;
  // The chain stops at the first failure, so commit is reached after a complete write.
  return out.open(path) && out.write(report.data(), report.size()) && out.commit();
}

std::string report_path() { return boardlink::program_dir_path(dos::program_path(), "yallik", ".txt"); }

namespace {

// A run that ends without a new report removes the last one, so that nobody takes the
// last run's verdict for this one's.
int failed(const std::string& path) {
  dos::delete_file(path);
  return 1;
}

// A stop signal that came ends the run (its message, no report).
bool stopped(const std::string& path) {
  const int sig = dos::stop_signal();
  if (sig == 0) return false;
  dos::print_msg(stdout, msg::STOPPED_BY_SIGNAL, dos::signal_name(sig));
  failed(path);
  return true;
}

}  // namespace

int yallik_main(int argc, char**) {
  if (argc > 1) {
    dos::print_text(stderr, msg::BANNER);
    return 1;
  }
  dos::catch_stop_signals();
  const std::string path = report_path();
  // A report that is no regular file (a FIFO, a device) is refused, and left as it is,
  // before the board is touched.
  if (!dos::output_kind_ok(path)) {
    dos::print_msg(stdout, msg::NOT_REGULAR, path.c_str());
    return 1;
  }
  Device device;
  device.handle = dos::handle_open("KXPIO$", dos::Access::ReadWrite);
  if (device.handle < 0) {
    dos::print_text(stdout, msg::KXPIO_MISSING);
    return failed(path);
  }
  std::vector<uint8_t> block;
  try {
    block.assign(PLAY_RESULT_SIZE + 2, 0);
  } catch (const std::bad_alloc&) {
    dos::print_text(stdout, msg::NO_MEMORY);
    return failed(path);
  }
  const int16_t read = boardlink::pio_read_memory(device.handle, boardlink::BOARD_PLAY_RESULT_ADDR,
                                                  PLAY_RESULT_SIZE, block.data());
  if (stopped(path)) return 1;
  if (read != 0) {
    dos::print_text(stdout, msg::READ_FAILED);
    return failed(path);
  }
  const PlayResult result =
      decode_play_result(std::span<const uint8_t, PLAY_RESULT_SIZE>(block.data(), PLAY_RESULT_SIZE));
  if (!write_play_report(path, result)) {
    dos::print_msg(stdout, msg::WRITE_FAILED, path.c_str());
    return failed(path);
  }
  return 0;
}

}  // namespace yallik
