// kx3d-board: makes and inspects a board folder.
//   init DIR                 create (or reset) the folder
//   dump DIR ADDR LEN        board memory in hex, 16 bytes a line
//   log DIR                  board.log as it stands
//   result DIR               the movie player's result block at 0x28000, decoded
//   set DIR NAME VALUE...    replace the setting NAME in DIR/config, or add it
#pragma once
#include <cstdio>

namespace board {

// Runs one command; the exit code (0 done, 1 failure or bad command line).
int board_tool_main(int argc, char** argv, FILE* out, FILE* err);

}  // namespace board
