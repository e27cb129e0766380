// What the two loader tools (torvinel, hasmor) share: the board device, the 8 KB
// transfer buffer and the copy of a program file into board memory, over the quiet
// board I/O library.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvinel {

inline constexpr uint32_t LOADER_PIECE = 8192;

// The open KXPIO$ device and the transfer buffer; closes the device when destroyed.
struct Loader {
  int handle = -1;
  std::vector<uint8_t> buffer;
  ~Loader();
};

// Opens "KXPIO$" (the missing-driver message and false when it is not installed).
bool open_loader(Loader& l);
// Takes the 8 KB buffer (the memory message and false when refused).
bool take_buffer(Loader& l);

// Copies the file to board memory from `address` in pieces of at most 8 KB. A file
// that cannot be opened is reported; false then.
bool download_file(Loader& l, uint32_t address, const std::string& path);

// A hexadecimal address: digits with an optional "$" or "0x" before them, at most
// 32 bits; nothing for anything else.
std::optional<uint32_t> parse_address(std::string_view text);

}  // namespace torvinel
