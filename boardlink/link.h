// The board link of the player hosts: the KXPIO$ protocol with a fatal error policy.
// The link opens the device itself (read-only; the driver does not look at the mode),
// keeps the handle, and ends the program with a message and exit status 1 on any
// failure. Open and close are idempotent.
#pragma once
#include <cstdint>

#include "boardlink/pio.h"

namespace boardlink {

// Which of the link's replaceable pieces a program uses.
enum class LinkVariant : uint8_t {
  Player,  // failures through fatal_exit
  Movie,   // failures through fatal_exit_reset; every target wait and READ(10) checks
           // Esc; a failed board_write names the program transfer
};

// The link's state, one per program.
struct LinkState {
  int handle = -1;
  bool open = false;
  BoardCommand packet;
  bool trace = false;  // -D: debug_printf prints
  LinkVariant variant = LinkVariant::Player;
};
LinkState& link_state();

void board_open();        // open, halt, busy test
void board_open_reset();  // open, reset, 2 seconds, halt, busy test
// Code 1, and code 0 when open (no wait): a packet the board did not take ends the
// program like any other transfer failure, so nothing is written into a board that
// was not stopped.
void board_halt();
void board_reset();
// Code 0 when open, for the failure exit itself: false when the packet was not taken.
bool board_reset_unchecked();
// The status read: 0 when no byte arrives, the byte when non-zero, -1 for a zero byte
// or a failed read.
int16_t board_status();
// Code 4 with the count, then the whole count in one IOCTL send (count <= 0x4000).
void board_write(uint32_t address, uint16_t count, const void* buffer);
void board_start(uint32_t entry);
void board_close();

}  // namespace boardlink
