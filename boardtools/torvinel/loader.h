// What the two loader tools (torvinel, hasmor) share: the board device, the 8 KB
// transfer buffer, the steps of a load over the quiet board I/O library, and how each
// step's failure is reported. A failed step is reported with the system's text and the
// run goes on with its next step (the start is still tried); the run then ends with
// exit status 1.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvinel {

inline constexpr uint32_t LOADER_PIECE = 8192;

// The open KXPIO$ device, the transfer buffer and whether a step failed; closes the
// device when destroyed.
struct Loader {
  int handle = -1;
  std::vector<uint8_t> buffer;
  bool failed = false;           // some step failed: the run ends with status 1
  bool transfer_reported = false;  // the transfer failure text was printed
  ~Loader();
};

// Opens "KXPIO$" (the missing-driver message and false when it is not installed).
bool open_loader(Loader& l);
// Takes the 8 KB buffer (the memory message and false when refused).
bool take_buffer(Loader& l);

// Resets the board (with its 2-second wait) and halts it.
void reset_and_halt(Loader& l);

// Copies the file to board memory from `address` in pieces of at most 8 KB. A file
// that cannot be opened is reported; a piece the board does not take is reported and
// ends the copy.
void download_file(Loader& l, uint32_t address, const std::string& path);

// Starts the program at `entry` and waits 3 seconds; the board is left running.
void start_program(Loader& l, uint32_t entry);

// 0 when every step succeeded, else 1.
int exit_code(const Loader& l);

// A stop signal that came (dos::catch_stop_signals) ends the run here: its message
// and exit status 1; the device is closed on the way out.
void check_stop();

// A hexadecimal address: digits with an optional "$" or "0x" before them, or digits
// followed by "h" (the DOS way), at most 32 bits; nothing for anything else.
std::optional<uint32_t> parse_address(std::string_view text);

}  // namespace torvinel
