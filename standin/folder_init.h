// kx3d-board init: makes a board folder, or resets one. A folder that holds files but
// no memory.bin is somebody else's and is left alone; in a board folder no link is
// followed and a file that is not regular is left as it is, so init never writes
// through to a file the stand-in did not make.
#pragma once
#include <string>

namespace board {

struct InitOutcome {
  enum class Kind {
    Ok,
    InUse,           // another process holds the board
    NotBoardFolder,  // the folder holds files but no memory.bin
    NotRegular,      // `file` is not a regular file
    Failed,          // `file` could not be made (`error` is the errno)
  };
  Kind kind = Kind::Ok;
  std::string file;
  int error = 0;
};

// Creates the folder (and its parents) when it is not there, then sets it to a fresh
// board: memory.bin 16 MiB of zeros (its lock held meanwhile), the state halted,
// board.log and config empty. A folder refused is left as it was.
InitOutcome init_folder(const std::string& dir);

}  // namespace board
