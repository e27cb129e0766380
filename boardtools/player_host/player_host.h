// What the player hosts (brastoke, croventa, drommel) share: the player's default path,
// the option letters, the classification of file arguments by extension, usage
// errors, and the copy of a file into board memory in 16 KB pieces (the last two
// also serve the movie host, drommel).
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace player_host {

inline constexpr uint32_t PIECE_SIZE = 0x4000;

// lumbrex.bin beside the program when it is there, else in the current directory.
std::string default_player_path();

// The extension table index (0..8, ".BG8" the ninth) of the file-name part's
// extension, -1 when it has none, -2 when it is not in the table.
int extension_index(std::string_view name);

// Prints the usage text, then the message (a system text with printf arguments) when
// there is one, and exits with status 1 through the board link's failure exit.
[[noreturn]] void usage_exit(const char* usage, const char* format = nullptr, ...)
    __attribute__((format(printf, 2, 3)));
// The message of a system-text format with its printf arguments, encoded for output.
std::string encoded_message(const char* format, va_list ap) __attribute__((format(printf, 1, 0)));

// Handles one option argument: -? usage, -B<path> the player file, -D toggles the
// trace of the SCSI exchange; any other letter is a usage error.
void parse_player_option(std::string_view arg, const char* usage, std::string& player);

// Ends the program through the board link's failure exit with "ファイル(%s)のサイズが
// 大きすぎます" when the file, placed at `address`, would run past board memory.
void require_fits(const std::string& path, uint64_t address);

// Copies the file to board memory from `address` in pieces of at most 16 KB; a limit
// above 0, and the end of board memory, refuse a larger file before anything is
// written. Failures and stop signals end the program through the board link's failure
// exit.
void load_file_to_board(const std::string& path, uint32_t address, uint32_t limit = 0);

// Downloads the player to 0x8000, boots it at 0x8100, waits a second, halts it.
void load_player(const std::string& path);

// The size of a file raised to a multiple of 4 (the spacing of files in board memory).
uint64_t aligned_size(const std::string& path);

}  // namespace player_host
