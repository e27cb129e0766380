/*
 * Runs the board tool inside dos::run_tool and returns its result.
 */
#include <cstdio>

#include "standin/boardtool.h"
#include "platform/dos/exit.h"

int main(int argc, char** argv) {
  return dos::run_tool([&] { return board::board_tool_main(argc, argv, stdout, stderr); });
}
