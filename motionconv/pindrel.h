// pindrel: one FRM frame-scene file to one AFM motion file. The command line names the
// frame file, the AGC files whose order numbers the objects (without them, the object
// names of the frame file in the order of first use) and the options; the scale file
// gives each object's conversion scale and box.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "motionconv/auto_scale.h"
#include "toolkit/filenames.h"

namespace motionconv {

inline constexpr int32_t PINDREL_ARENA_SIZE = 102400;
inline constexpr const char* DEFAULT_SCALE_FILE = "SCALE.DAT";

// Program state, set up from the command line.
struct PindrelState {
  std::string output_name;
  std::string frame_file_name;
  std::string scale_file_name = DEFAULT_SCALE_FILE;
  ScaleOptions scales;                          // debug flag, automatic flag, three scales
  uint16_t ext_count[toolkit::EXT_TABLE_SIZE] = {};
  std::vector<std::string> agc_objects;         // object names from the AGC arguments
};

PindrelState& pindrel_state();

// The program: usage without arguments, else set up and convert. Returns 0 when the
// conversion reaches its end; every failure ends through dos::exit_program.
int pindrel_main(int argc, char** argv);

// Reads the command line, opens the frame file, sets up the object list and reads the
// scale file.
void pindrel_setup_inputs(int argc, char** argv);

// One option argument (beginning with '-' or '/').
void pindrel_parse_option(const char* argument);

// Writes the AFM file from the frame file.
void convert_file();

}  // namespace motionconv
