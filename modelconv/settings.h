// tarvock's settings: what the command-line options set, and the defaults step that
// completes them before a run.
#pragma once
#include <cstdint>
#include <string>

namespace modelconv {

inline constexpr int OUTPUT_AGC = 1;
inline constexpr int OUTPUT_AGD = 2;

struct TarvockSettings {
  bool debug_mode = false;       // "--debug": trace output of the runs
  bool preview_on = false;       // "-kx3d-pa", "-kx3d-pe", "-kx3d"
  uint16_t view_mode = 0;        // 0 PA mode, 1 PE mode
  int output_format = OUTPUT_AGC;
  int16_t ICM = 5;               // I bit width: 0 (index mode) or 3..6
  int16_t cmin = -1;             // -1: not given (the defaults step fills it in)
  int16_t cmax = -1;
  int16_t imin = -1;
  int16_t imax = -1;
  int16_t amb = 0x0000;          // palette weights
  int16_t dif = 0x5555;
  int16_t spc = 0x2aaa;
  double given_scale = 0;        // 0: automatic scale
  std::string scale_file_name;   // empty: no scale file
  std::string geometry_name;     // "-o": name with ".AGC"
  std::string palette_name;      // "-o": name with ".COL"
};

// Applies one option argument (beginning with '-' or '/'). Options that only print
// (-?) or are wrong end the program: usage with exit code 1, or the command-line error
// exit with exit code 1.
void tarvock_parse_option(TarvockSettings& s, const char* arg);

// Completes the settings: C and I bounds from ICM, the -agd weights. Refuses (command-line
// error, exit code 1) bounds that would place a palette index outside the 512 entries or
// an I or C outside its bits of the index.
void apply_option_defaults(TarvockSettings& s);

// The ramp level of a weight sum, as the palette's ramps use it: (sum x 2^icm) / 65534,
// the sum taken as an unsigned 16-bit value (held at 0xFFFF).
int32_t ramp_level(uint32_t weight_sum, int icm);

}  // namespace modelconv
