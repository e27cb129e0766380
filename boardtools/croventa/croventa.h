// croventa, the background host: loads the player LUMBREX, writes the background mode
// word and either lets the player draw a star or black background, or writes the
// background palette and serves two BG8 pictures as CD tracks 1 and 2.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace croventa {

enum BackgroundMode : uint16_t {
  BG_MODE_PICTURES = 0,
  BG_MODE_STAR = 1,
  BG_MODE_STARNAME = 2,
  BG_MODE_BLACK = 3,
};

inline constexpr uint32_t BG_PALETTE_LIMIT = 512;

// The mode named by the base name of the first BG8 argument (empty: no BG8 argument).
uint16_t background_mode(std::string_view first_bg8);

struct CroventaArgs {
  std::string player;
  std::vector<std::string> pictures;
  std::string col;
  uint16_t mode = BG_MODE_PICTURES;
  int counts[9] = {};
};

// Expands, reads and checks the command line; every failure ends the program.
CroventaArgs croventa_parse_arguments(int argc, char** argv);

int croventa_main(int argc, char** argv);

}  // namespace croventa
