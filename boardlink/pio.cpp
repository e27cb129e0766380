#include "boardlink/pio.h"

#include "platform/dos/services.h"

namespace boardlink {
namespace {

// The area members differ only in their code: the nth pair is 3 + 2n and 4 + 2n.
constexpr uint8_t area_read_code(int member) { return static_cast<uint8_t>(3 + 2 * member); }
// Member 1 reads with 5 and writes with 6; member 5 uses 13 and 14.
constexpr uint8_t area_write_code(int member) { return static_cast<uint8_t>(4 + 2 * member); }

// Callers count areas in 16-bit words, the protocol in bytes.
uint32_t area_length(uint32_t words) { return words * 2; }

// The data phase: pieces of at most 0x4000 bytes from consecutive parts of the buffer.
int16_t receive_phase(int handle, uint32_t length, uint8_t* buffer) {
  // A length of 0x9000 goes as 0x4000, 0x4000 and 0x1000, and a length of 0 moves nothing and
  // succeeds. A short piece ends the phase with -1, leaving the earlier pieces in the buffer.
  while (length != 0) {
    const uint32_t piece = length < PIO_PIECE_MAX ? length : PIO_PIECE_MAX;
    if (dos::ioctl_receive(handle, buffer, piece) != static_cast<int32_t>(piece)) return -1;
    buffer += piece;
    length -= piece;
  }
  return 0;
}

int16_t send_phase(int handle, uint32_t length, const uint8_t* buffer) {
  while (length != 0) {
    const uint32_t piece = length < PIO_PIECE_MAX ? length : PIO_PIECE_MAX;
    // A piece taken only in part counts as a failure, and the pieces already sent are not taken
    // back.
    if (dos::ioctl_send(handle, buffer, piece) != static_cast<int32_t>(piece)) return -1;
    buffer += piece;
    length -= piece;
  }
  return 0;
}

int16_t send_packet(int handle, uint8_t code, uint32_t length, uint32_t address,
                    uint32_t size) {
  BoardCommand& p = pio_state().packet;
  p.code = code;
  p.length = length;
  // Shorter packets leave the previous address in the shared packet.
  if (size == BOARD_PACKET_FULL) p.address = address;
  return send_board_command(handle, p, size) ? 0 : -1;
}

}  // namespace

void encode_board_command(const BoardCommand& command, uint8_t out[BOARD_PACKET_FULL]) {
  out[0] = command.code;
  for (int i = 0; i < 4; ++i) {
    // Least significant byte first, whatever the host's own order: a length of 0x1234 is sent as
    // 34 12 00 00.
    out[1 + i] = static_cast<uint8_t>(command.length >> (8 * i));
    out[5 + i] = static_cast<uint8_t>(command.address >> (8 * i));
  }
}

bool send_board_command(int handle, const BoardCommand& command, uint32_t size) {
  // The full form is encoded each time and only its first size bytes are sent, so size must not
  // exceed BOARD_PACKET_FULL.
  uint8_t wire[BOARD_PACKET_FULL];
  encode_board_command(command, wire);
  return dos::ioctl_send(handle, wire, size) == static_cast<int32_t>(size);
}

PioState& pio_state() {
  static PioState state;
  return state;
}

void pio_wait_seconds(uint16_t n) {
  dos::note_host_wait(n);
  for (uint16_t i = 0; i < n; ++i) {
    const int start = dos::time_seconds();
    while (dos::time_seconds() == start) {
      if (dos::stop_signal() != 0) return;
    }
  }
}

int16_t pio_reset(int handle) {
  if (send_packet(handle, BOARD_CMD_RESET, 0, 0, BOARD_PACKET_SHORT) != 0) return -1;
  // The wait follows only a packet that was accepted, and the caller gets control back after it.
  pio_wait_seconds(2);
  return 0;
}

int16_t pio_halt(int handle) {
  return send_packet(handle, BOARD_CMD_HALT, 0, 0, BOARD_PACKET_SHORT);
}

int16_t pio_start(int handle, uint32_t entry) {
  return send_packet(handle, BOARD_CMD_START, 0, entry, BOARD_PACKET_FULL);
}

int16_t pio_read_block(int handle, uint8_t code, uint32_t address, uint32_t length,
                       void* buffer) {
  // The data phase must directly follow its packet; when the packet fails, the buffer is left
  // untouched.
  if (send_packet(handle, code, length, address, BOARD_PACKET_FULL) != 0) return -1;
  return receive_phase(handle, length, static_cast<uint8_t*>(buffer));
}

int16_t pio_write_block(int handle, uint8_t code, uint32_t address, uint32_t length,
                        const void* buffer) {
  if (send_packet(handle, code, length, address, BOARD_PACKET_FULL) != 0) return -1;
  return send_phase(handle, length, static_cast<const uint8_t*>(buffer));
}

int16_t pio_read_memory(int handle, uint32_t address, uint32_t length, void* buffer) {
  return pio_read_block(handle, BOARD_CMD_READ, address, length, buffer);
}

int16_t pio_write_memory(int handle, uint32_t address, uint32_t length, const void* buffer) {
  return pio_write_block(handle, BOARD_CMD_WRITE, address, length, buffer);
}

// Each use defines a read and a write function for one area. For example, pio_read_area2 with 100
// words sends code 7 and receives 200 bytes.
#define KX_PIO_AREA_PAIR(n)                                                                \
  int16_t pio_read_area##n(int handle, uint32_t address, uint32_t words, void* buffer) {   \
    return pio_read_block(handle, area_read_code(n), address, area_length(words), buffer); \
  }                                                                                        \
  int16_t pio_write_area##n(int handle, uint32_t address, uint32_t words,                  \
                            const void* buffer) {                                          \
    return pio_write_block(handle, area_write_code(n), address, area_length(words),        \
                           buffer);                                                        \
  }
KX_PIO_AREA_PAIR(1)
KX_PIO_AREA_PAIR(2)
KX_PIO_AREA_PAIR(3)
KX_PIO_AREA_PAIR(4)
KX_PIO_AREA_PAIR(5)
#undef KX_PIO_AREA_PAIR

int16_t pio_stream_read(int handle, uint32_t length, void* buffer) {
  // Reading and writing streams share one code, and the direction shows only in the IOCTL calls
  // that follow.
  if (send_packet(handle, BOARD_CMD_STREAM, length, 0, BOARD_PACKET_SHORT) != 0) return -1;
  return receive_phase(handle, length, static_cast<uint8_t*>(buffer));
}

int16_t pio_stream_write(int handle, uint32_t length, const void* buffer) {
  if (send_packet(handle, BOARD_CMD_STREAM, length, 0, BOARD_PACKET_SHORT) != 0) return -1;
  return send_phase(handle, length, static_cast<const uint8_t*>(buffer));
}

int16_t pio_status_record(int handle, uint8_t record[PIO_STATUS_RECORD_SIZE]) {
  // This packet carries neither length nor address, and the record is then read in one piece that
  // must arrive whole.
  if (send_packet(handle, BOARD_CMD_STATUS, 0, 0, BOARD_PACKET_CODE) != 0) return -1;
  return dos::ioctl_receive(handle, record, PIO_STATUS_RECORD_SIZE) ==
                 static_cast<int32_t>(PIO_STATUS_RECORD_SIZE)
             ? 0
             : -1;
}

int16_t pio_status(int handle) {
  uint8_t byte = 0;
  // Reads without sending a packet first. A zero byte is returned as 0 here, and -1 means that no
  // single byte arrived, unlike board_status in the link.
  return dos::ioctl_receive(handle, &byte, 1) == 1 ? byte : -1;
}

}  // namespace boardlink
