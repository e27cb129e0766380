// drommel, the movie stream host: registers every MIX file as a CD track, downloads
// and starts the movie player WENTHAR, and serves the CD while the player streams the
// movie. Esc at any wait or READ(10) piece ends the run; every way out resets the
// board.
#pragma once
#include <cstdint>
#include <string>

namespace drommel {

// drommel.bin beside the program when it is there, else in the current directory.
std::string default_player_path();

// Prints the usage and the operation keys, then the message when there is one, and
// ends with status 1 after resetting the board.
[[noreturn]] void drommel_usage(const char* format = nullptr, ...)
    __attribute__((format(printf, 1, 2)));

// Reads the command line: options, and every other argument registered as a track
// at once. Returns the player path; every failure ends the program.
std::string drommel_parse_arguments(int argc, char** argv);

// Resets and opens the board, downloads the player and boots it, then starts it.
void prepare_board(const std::string& player);

int drommel_main(int argc, char** argv);

}  // namespace drommel
