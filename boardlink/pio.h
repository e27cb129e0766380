// The board I/O library: the KXPIO$ command protocol with a quiet error policy. Every
// operation returns 0 on success and -1 when the driver moves fewer bytes than asked
// (or the handle is not open); nothing is printed and nothing is retried. The caller
// opens "KXPIO$" itself, passes its DOS handle and decides what a failure means.
//
// A command is one packet (code, 32-bit length, 32-bit board address, little-endian),
// sent whole or as its first 5 bytes or as the code alone, then a data phase of
// IOCTL pieces of at most 0x4000 bytes.
#pragma once
#include <cstdint>

namespace boardlink {

inline constexpr uint8_t BOARD_CMD_RESET = 0;
inline constexpr uint8_t BOARD_CMD_HALT = 1;
inline constexpr uint8_t BOARD_CMD_START = 2;
inline constexpr uint8_t BOARD_CMD_READ = 3;
inline constexpr uint8_t BOARD_CMD_WRITE = 4;
inline constexpr uint8_t BOARD_CMD_READ_AREA1 = 5;
inline constexpr uint8_t BOARD_CMD_WRITE_AREA1 = 6;
inline constexpr uint8_t BOARD_CMD_READ_AREA2 = 7;
inline constexpr uint8_t BOARD_CMD_WRITE_AREA2 = 8;
inline constexpr uint8_t BOARD_CMD_READ_AREA3 = 9;
inline constexpr uint8_t BOARD_CMD_WRITE_AREA3 = 10;
inline constexpr uint8_t BOARD_CMD_READ_AREA4 = 11;
inline constexpr uint8_t BOARD_CMD_WRITE_AREA4 = 12;
inline constexpr uint8_t BOARD_CMD_READ_AREA5 = 13;
inline constexpr uint8_t BOARD_CMD_WRITE_AREA5 = 14;
inline constexpr uint8_t BOARD_CMD_STREAM = 15;
inline constexpr uint8_t BOARD_CMD_STATUS = 16;

inline constexpr uint32_t PIO_PIECE_MAX = 0x4000;     // bytes per IOCTL data piece
inline constexpr uint32_t PIO_STATUS_RECORD_SIZE = 14;

// Packet sizes on the wire.
inline constexpr uint32_t BOARD_PACKET_FULL = 9;     // codes 2 to 14
inline constexpr uint32_t BOARD_PACKET_SHORT = 5;    // codes 0, 1, 15: code and length
inline constexpr uint32_t BOARD_PACKET_CODE = 1;     // code 16

// The command packet.
struct BoardCommand {
  uint8_t code = 0;
  uint32_t length = 0;
  uint32_t address = 0;
};

// The packet's 9 wire bytes; a short form sends the first 5 or the first 1.
void encode_board_command(const BoardCommand& command, uint8_t out[BOARD_PACKET_FULL]);

// Sends the packet's first `size` wire bytes on the handle; true when all were taken.
// Shared with the board link, which speaks the same packets.
bool send_board_command(int handle, const BoardCommand& command, uint32_t size);

// The library's state: the one packet it fills for every command.
struct PioState {
  BoardCommand packet;
};
PioState& pio_state();

// Returns after n changes of the time-of-day seconds value (a busy wait), or at once
// when a stop signal came (dos::stop_signal): the caller then ends its run.
void pio_wait_seconds(uint16_t n);

int16_t pio_reset(int handle);   // code 0, 5 bytes; then waits 2 seconds
int16_t pio_halt(int handle);    // code 1, 5 bytes
int16_t pio_start(int handle, uint32_t entry);  // code 2, 9 bytes, length 0

int16_t pio_read_block(int handle, uint8_t code, uint32_t address, uint32_t length,
                       void* buffer);
int16_t pio_write_block(int handle, uint8_t code, uint32_t address, uint32_t length,
                        const void* buffer);
int16_t pio_read_memory(int handle, uint32_t address, uint32_t length, void* buffer);
int16_t pio_write_memory(int handle, uint32_t address, uint32_t length, const void* buffer);

// The five area pairs: the count is in 16-bit words (the length sent is 2 x count);
// the address goes into the packet unchanged.
int16_t pio_read_area1(int handle, uint32_t address, uint32_t words, void* buffer);
int16_t pio_read_area2(int handle, uint32_t address, uint32_t words, void* buffer);
int16_t pio_read_area3(int handle, uint32_t address, uint32_t words, void* buffer);
int16_t pio_read_area4(int handle, uint32_t address, uint32_t words, void* buffer);
int16_t pio_read_area5(int handle, uint32_t address, uint32_t words, void* buffer);
int16_t pio_write_area1(int handle, uint32_t address, uint32_t words, const void* buffer);
int16_t pio_write_area2(int handle, uint32_t address, uint32_t words, const void* buffer);
int16_t pio_write_area3(int handle, uint32_t address, uint32_t words, const void* buffer);
int16_t pio_write_area4(int handle, uint32_t address, uint32_t words, const void* buffer);
int16_t pio_write_area5(int handle, uint32_t address, uint32_t words, const void* buffer);

// Code 15 with a 5-byte packet: a data phase with no board address.
int16_t pio_stream_read(int handle, uint32_t length, void* buffer);
int16_t pio_stream_write(int handle, uint32_t length, const void* buffer);

// Code 16 alone, then one receive of the 14-byte status record.
int16_t pio_status_record(int handle, uint8_t record[PIO_STATUS_RECORD_SIZE]);

// One 1-byte receive with no packet: the byte (0 to 255), or -1 when none arrived.
int16_t pio_status(int handle);

}  // namespace boardlink
