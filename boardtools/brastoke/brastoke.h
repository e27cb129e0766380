// brastoke, the player host: loads the player LUMBREX, the palette and the AGC
// geometry into board memory, serves the AFM motion files as CD tracks while the
// player fetches them, and starts playback.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace brastoke {

inline constexpr int MAX_FILES = 255;   // AGC and AFM names each
inline constexpr uint32_t MAX_TRACKS = 99;

// BoardFileTable, the table of files in board memory: unsigned 32-bit count n, then
// n unsigned 32-bit board addresses, all little-endian; 4 + 4n bytes.
struct BoardFileTable {
  std::vector<uint32_t> addresses;
  std::vector<uint8_t> bytes() const;
};

struct BrastokeArgs {
  std::string player;
  std::vector<std::string> agc;
  std::vector<std::string> afm;
  std::string col;
  int counts[9] = {};  // arguments per extension table index
};

// Expands and reads the command line and checks it; every failure ends the program.
BrastokeArgs brastoke_parse_arguments(int argc, char** argv);

// Writes each AGC file from `start` on, each at a multiple of 4, and their table;
// returns the address after the last file.
uint32_t send_agc_files(const std::vector<std::string>& files, uint32_t table, uint32_t start);

// Registers the first 99 AFM files as tracks, writes their table (addresses from
// `start`) to `table` and to 0x28000, starts the track job and serves it.
void send_afm_files(const std::vector<std::string>& files, uint32_t table, uint32_t start);

int brastoke_main(int argc, char** argv);

}  // namespace brastoke
