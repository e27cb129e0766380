// The SCSI target side of the board's CD link, through the TGMSCSI$ driver: the
// request block, the driver functions, the waits on the completion byte, and the
// service loop that answers the board's bus events and commands until the board ends
// the service with START STOP UNIT (or 0xDC).
#pragma once
#include <cstdint>

#include "platform/dos/devices.h"

namespace boardlink {

// Request kinds and the driver functions the host uses.
inline constexpr uint8_t TARGET_KIND_START = 2;
inline constexpr uint8_t TARGET_KIND_POLL = 1;

inline constexpr uint8_t TARGET_FN_INIT = 0;
inline constexpr uint8_t TARGET_FN_ENABLE = 2;
inline constexpr uint8_t TARGET_FN_DISABLE = 3;
inline constexpr uint8_t TARGET_FN_SEND_MESSAGE = 4;
inline constexpr uint8_t TARGET_FN_GET_MESSAGE = 6;
inline constexpr uint8_t TARGET_FN_GET_CDB = 7;
inline constexpr uint8_t TARGET_FN_EVENT = 8;
inline constexpr uint8_t TARGET_FN_SEND_STATUS = 9;
inline constexpr uint8_t TARGET_FN_SEND_DATA = 10;
inline constexpr uint8_t TARGET_FN_SEND_SECTORS = 12;
inline constexpr uint8_t TARGET_FN_CLEAR = 16;
inline constexpr uint8_t TARGET_FN_PHASE = 19;
inline constexpr uint8_t TARGET_FN_SELECTION = 20;

// Completions the host reacts to.
inline constexpr uint8_t TARGET_DONE = 1;
inline constexpr uint8_t TARGET_MESSAGE_WAITING = 16;

// Bus events.
inline constexpr uint8_t TARGET_EVENT_SELECTED = 0x20;
inline constexpr uint8_t TARGET_EVENT_RESELECTED = 0x40;
inline constexpr uint8_t TARGET_EVENT_BUS_RESET = 0x80;
inline constexpr uint8_t TARGET_EVENT_RESET_SELECTED = 0xC0;

inline constexpr uint8_t TARGET_PHASE_MESSAGE_OUT = 5;

// Message bytes.
inline constexpr uint8_t SCSI_MSG_ABORT = 6;
inline constexpr uint8_t SCSI_MSG_REJECT = 7;
inline constexpr uint8_t SCSI_MSG_BUS_DEVICE_RESET = 12;

inline constexpr uint32_t TARGET_SECTOR_SIZE = 2048;
inline constexpr uint32_t TARGET_PIECE_SECTORS = 16;
inline constexpr uint32_t TARGET_SECTOR_BUFFER = TARGET_PIECE_SECTORS * TARGET_SECTOR_SIZE;

// The target's state, one per program.
struct TargetState {
  dos::TargetRequest request{};
  uint8_t message_out[20] = {};
  uint8_t status = 2;      // of the last command
  uint8_t message_in = 0;  // always COMMAND COMPLETE
  uint8_t sense_key = 6;
  uint8_t asc = 0x29;
  bool enabled = false;
  bool ready = false;           // set by TEST UNIT READY, cleared by bus events 0x80, 0xC0
  bool end_of_service = false;  // set by START STOP UNIT and 0xDC
  bool late = false;            // set by 0xDC
  uint8_t cdb[12] = {};
  uint8_t cdb_length = 0;       // bytes the trace shows
  uint32_t entry = 0;           // the driver's entry point
  uint8_t sector_buffer[TARGET_SECTOR_BUFFER] = {};
};
TargetState& target_state();

void target_connect();
void target_call();
void target_enable();
void target_disable();
// The completion once non-zero, polling while it is 0. A stop signal ends the program
// before every look (check_stop_signal), and so does Esc in the movie host's variant.
uint8_t target_wait();
uint8_t target_wait_esc();
uint8_t target_phase();
uint8_t target_send_data(const void* buffer, uint16_t count);
uint8_t target_send_sectors(const void* buffer, uint16_t sectors);
void target_get_cdb();
uint8_t target_get_message();
void target_send_message(uint8_t byte);
void target_send_status();
// Byte 4 of the selection; byte 5 through `second`.
uint8_t target_selection(uint8_t& second);
// The service loop; returns when the board has ended the service.
void target_serve();

}  // namespace boardlink
