// The two palette files: COL (the 512 colour words, 1024 bytes) and ACD (the AGD family's
// header, a 40-byte block describing the words, then the same 1024 bytes).
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "modelconv/palette.h"

namespace modelconv {

inline constexpr int ACD_INFO_SIZE = 40;
inline constexpr int ACD_FILE_SIZE = 64 + ACD_INFO_SIZE + 2 * PALETTE_SIZE;

std::vector<uint8_t> col_file_bytes(const ColorTable& colors);
std::vector<uint8_t> acd_file_bytes(const ColorTable& colors);

// Write the file; a file that cannot be created or written ends the run with a message
// on the standard output and exit code 1, and leaves no file behind.
void write_col(const ColorTable& colors, std::string_view name);
void write_acd(const ColorTable& colors, std::string_view name);

// Puts bytes into a new file under name, or reports the failure and exits with code 1.
void write_whole_file(std::string_view name, const std::vector<uint8_t>& bytes);

}  // namespace modelconv
