// The emulated CD-ROM drive's commands: one handler per operation code, chosen from a
// table, each answering with its data phases and one of the named status and sense
// results. The service loop calls cd_dispatch for every command block.
#pragma once
#include <cstdint>

namespace boardlink {

inline constexpr uint8_t CD_CMD_TEST_UNIT_READY = 0x00;
inline constexpr uint8_t CD_CMD_REQUEST_SENSE = 0x03;
inline constexpr uint8_t CD_CMD_START_STOP_UNIT = 0x1B;
inline constexpr uint8_t CD_CMD_READ10 = 0x28;
inline constexpr uint8_t CD_CMD_READ_TOC = 0x43;
inline constexpr uint8_t CD_CMD_LATE = 0xDC;

inline constexpr uint8_t SCSI_STATUS_GOOD = 0;
inline constexpr uint8_t SCSI_STATUS_CHECK_CONDITION = 2;

// The results a command can end with.
enum class CdResult : uint8_t { Good, NotReady, Unsupported, NoTrack, Range };

struct CdSense {
  CdResult result;
  uint8_t status;
  uint8_t key;
  uint8_t asc;
  const char* description;
};
inline constexpr CdSense CD_SENSE_TABLE[] = {
    {CdResult::Good, SCSI_STATUS_GOOD, 0, 0x00, "no sense"},
    {CdResult::NotReady, SCSI_STATUS_CHECK_CONDITION, 6, 0x29,
     "unit attention: power on or reset, not yet tested ready"},
    {CdResult::Unsupported, SCSI_STATUS_CHECK_CONDITION, 5, 0x20,
     "illegal request: invalid command operation code"},
    {CdResult::NoTrack, SCSI_STATUS_CHECK_CONDITION, 5, 0x25,
     "illegal request: address in no track"},
    {CdResult::Range, SCSI_STATUS_CHECK_CONDITION, 5, 0x27,
     "illegal request: block or track out of range"},
};
const CdSense& cd_sense(CdResult result);

// Sets the target's status, sense key and ASC from the table (message-in stays 0).
void cd_set_result(CdResult result);

inline constexpr uint32_t CD_SENSE_SIZE = 18;
// The REQUEST SENSE reply for a sense key and ASC.
void cd_build_sense(uint8_t key, uint8_t asc, uint8_t out[CD_SENSE_SIZE]);

// Handles one command block (12 bytes): 1 when the status phase is to follow, else the
// completion of the command's last data phase.
uint8_t cd_dispatch(const uint8_t cdb[12]);

uint8_t cd_request_sense(const uint8_t cdb[12]);
uint8_t cd_read_toc(const uint8_t cdb[12]);
uint8_t cd_read10(const uint8_t cdb[12]);
// READ(10) of the movie host: Esc between pieces ends the program with the board reset.
uint8_t cd_read10_esc(const uint8_t cdb[12]);

}  // namespace boardlink
