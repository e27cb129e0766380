/*
 * Flushes and restores the keyboard first, because _exit skips stdio and exit handlers.
 */
#include "standin/board_exit.h"

#include <unistd.h>

#include <cstdio>

#include "platform/dos/services.h"

namespace board {

void exit_99() {
  std::fflush(stdout);
  std::fflush(stderr);
  dos::restore_keyboard();
  ::_exit(99);
}

}  // namespace board
