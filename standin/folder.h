// The board folder (KX3D_BOARD=DIR): memory.bin mapped and locked (board_memory.h), the
// state file, the config, and board.log with its sequence numbers. Each file of it is
// used only when it is a regular file (folder_files.h).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "standin/board_memory.h"
#include "standin/folder_files.h"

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
  FileStatus open(const std::string& path);  // made when missing
  void close();
  void line(std::string_view text);
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  uint64_t seq_ = 0;
};

// How opening a board folder went.
struct FolderOpen {
  enum class Kind {
    Ok,
    Missing,     // no folder, or no memory.bin in it: the board is not installed
    InUse,       // another process holds the board
    NotRegular,  // `file` is not a regular file
    WrongSize,   // memory.bin holds `size` bytes, not 16 MiB
    Failed,      // `file` could not be used (`error` is the errno)
  };
  Kind kind = Kind::Ok;
  std::string file;
  uint64_t size = 0;
  int error = 0;
};

// The files of a board folder.
inline constexpr std::string_view kFolderFiles[] = {"memory.bin", "lock", "board.log", "config",
                                                    "state"};

// An open board folder: the lock held, memory mapped, config and state read.
class BoardFolder {
 public:
  // Maps and locks memory.bin, opens board.log (made when missing), reads config and
  // state (empty and halted when missing). Nothing stays open unless it is Ok.
  FolderOpen open(const std::string& dir);
  void close();
  bool is_open() const { return !memory_.bytes().empty(); }

  const std::string& dir() const { return dir_; }
  std::string path(std::string_view name) const { return dir_ + "/" + std::string(name); }
  std::span<uint8_t> memory() const { return memory_.bytes(); }
  BoardMemory::Check check_memory() const { return memory_.check(); }
  BoardLog& log() { return log_; }
  // The config and the state file as they were at the open.
  const std::string& config() const { return config_; }
  const ProgramState& state() const { return state_; }

  void write_state(const ProgramState& s) const;  // temp file + rename

 private:
  std::string dir_;
  BoardMemory memory_;
  BoardLog log_;
  std::string config_;
  ProgramState state_;
};

}  // namespace board
