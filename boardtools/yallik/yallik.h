// yallik reads the play result block that the movie player leaves at 0x28000 and
// writes a short report, yallik.txt beside the program, on whether the transfer from
// the hard disk kept up with playback.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace yallik {

inline constexpr uint32_t PLAY_RESULT_SIZE = 132;
inline constexpr uint16_t LOOP_PLAYED = 2;   // the loop played to its end
inline constexpr uint16_t LOOP_STOPPED = 1;  // it was stopped partway

struct LoopResult {
  uint16_t state = 0;
  uint16_t loop = 0;
  uint32_t frames = 0;
  uint32_t late = 0;
};

// The block the movie player leaves: four loop entries, loop 0 first; its other 68
// bytes are not read.
struct PlayResult {
  std::array<LoopResult, 4> loops;
};

// The loop entries of the block, little-endian.
PlayResult decode_play_result(std::span<const uint8_t, PLAY_RESULT_SIZE> block);

// The report text (UTF-8) for the entries: the last loop that played to its end, else
// loop 0 when it was stopped, else the not-started text.
std::string play_report(const PlayResult& result);

// Writes the report to `path` in the output charset, through a temporary file, so a
// failure leaves no half-written report; false when it cannot be written.
bool write_play_report(const std::string& path, const PlayResult& result);

// The report file: yallik.txt beside the program.
std::string report_path();

// 0 after a complete run; 1 with any argument (the banner), without the driver, when
// the board cannot be read or the report cannot be written, or after a stop signal.
// Every failure but the banner's removes the last run's report.
int yallik_main(int argc, char** argv);

}  // namespace yallik
