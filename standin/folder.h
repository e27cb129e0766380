// The board folder (KX3D_BOARD=DIR): memory.bin mapped shared, the state file, the
// config, board.log with its sequence numbers, and the lock.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace board {

// The running program as the state file keeps it.
struct ProgramState {
  std::string identifier;  // as read at 0x8000 when started ("-" when none)
  uint32_t entry = 0;
  bool running = false;
};

std::string format_state(const ProgramState& s);
ProgramState parse_state(std::string_view text);

// board.log: one line per event, "SEQ TEXT", each written with one write(2). SEQ is
// the line's number in the file, continued from the lines already there.
class BoardLog {
 public:
  ~BoardLog();
  bool open(const std::string& path);
  void close();
  void line(std::string_view text);
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  uint64_t seq_ = 0;
};

// An open board folder: the lock held, memory mapped.
class BoardFolder {
 public:
  ~BoardFolder();
  enum class OpenResult { Ok, Missing, InUse };
  // Takes the lock (non-blocking) and maps memory.bin (at most 16 MiB of it).
  OpenResult open(const std::string& dir);
  void close();
  bool is_open() const { return mem_ != nullptr; }

  const std::string& dir() const { return dir_; }
  std::string path(std::string_view name) const { return dir_ + "/" + std::string(name); }
  std::span<uint8_t> memory() const { return {mem_, mem_size_}; }
  BoardLog& log() { return log_; }

  ProgramState read_state() const;
  void write_state(const ProgramState& s) const;  // temp file + rename

 private:
  std::string dir_;
  int lock_fd_ = -1;
  uint8_t* mem_ = nullptr;
  size_t mem_size_ = 0;
  BoardLog log_;
};

// Opens a regular file for reading (never blocking on a FIFO or a device): the
// descriptor, or -1.
int open_regular_read(const std::string& path);

// Reads a whole small file; nothing when it cannot be read or is no regular file.
std::optional<std::string> read_text_file(const std::string& path);
// Writes a file through a temporary beside it and a rename.
bool replace_file(const std::string& path, std::string_view data);

// Creates the folder (and its parents) and resets it: memory zeroed, state halted,
// board.log and config empty. Fails when the folder cannot be made or is in use.
BoardFolder::OpenResult init_folder(const std::string& dir, std::string* why);

}  // namespace board
