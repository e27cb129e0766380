#include "boardlink/link.h"

#include "boardlink/dos_utils.h"
#include "boardlink/exit_path.h"
#include "boardlink/messages.h"
#include "platform/dos/services.h"

namespace boardlink {
namespace {

bool send_packet(uint8_t code, uint32_t length, uint32_t address, uint32_t size) {
  LinkState& s = link_state();
  s.packet.code = code;
  s.packet.length = length;
  if (size == BOARD_PACKET_FULL) s.packet.address = address;
  return send_board_command(s.handle, s.packet, size);
}

// A packet or data piece the board did not take: the link's transfer failure.
[[noreturn]] void transfer_failed() {
  if (link_state().variant == LinkVariant::Movie) board_fatal(msg::PROGRAM_WRITE_FAILED);
  board_fatal(msg::WRITE_FAILED);
}

void open_device(bool reset) {
  LinkState& s = link_state();
  if (s.open) return;
  s.handle = dos::handle_open("KXPIO$", dos::Access::Read);
  if (s.handle < 0) board_fatal(msg::KXPIO_MISSING);
  // Set before the next steps, since board_reset sends only on an open link and the cleanup of a
  // failure closes the handle only when this is set.
  s.open = true;
  if (reset) {
    board_reset();
    wait_seconds(2);
  }
  board_halt();
  // Only 0, meaning no byte arrived, lets the open succeed; a failed read gives -1 and ends with
  // the same message.
  if (board_status() != 0) board_fatal(msg::BOARD_BUSY);
}

}  // namespace

LinkState& link_state() {
  static LinkState state;
  return state;
}

void board_open() { open_device(false); }
void board_open_reset() { open_device(true); }

void board_halt() {
  if (!send_packet(BOARD_CMD_HALT, 0, 0, BOARD_PACKET_SHORT)) transfer_failed();
}

void board_reset() {
  if (link_state().open && !board_reset_unchecked()) transfer_failed();
}

bool board_reset_unchecked() {
  return !link_state().open || send_packet(BOARD_CMD_RESET, 0, 0, BOARD_PACKET_SHORT);
}

int16_t board_status() {
  uint8_t byte = 0;
  const int32_t n = device_ioctl(link_state().handle, 2, &byte, 1);
  if (n == 0) return 0;
  if (n != 1) return -1;
  // A zero byte becomes -1 because 0 already stands for no byte.
  return byte != 0 ? byte : -1;
}

void board_write(uint32_t address, uint16_t count, const void* buffer) {
  LinkState& s = link_state();
  if (!send_packet(BOARD_CMD_WRITE, count, address, BOARD_PACKET_FULL) ||
      device_ioctl(s.handle, 3, const_cast<void*>(buffer), count) != count)
    transfer_failed();
}

void board_start(uint32_t entry) {
  if (!send_packet(BOARD_CMD_START, 0, entry, BOARD_PACKET_FULL))
    board_fatal(msg::START_FAILED);
}

void board_close() {
  LinkState& s = link_state();
  if (!s.open) return;
  dos::handle_close(s.handle);
  s.handle = -1;
  s.open = false;
}

}  // namespace boardlink
