/*
 * Carries out CD commands that arrive as 12-byte command blocks and leaves each outcome in the
 * shared target state. The dispatcher picks a handler by opcode; the handler replaces the result
 * stored beforehand and sends its data through the target_send functions. The returned byte is 1
 * when there was nothing to send or the sends completed, and otherwise the value of the send that
 * stopped the command. REQUEST SENSE reports the key and code that the command before it left, so
 * the order of calls matters.
 */
#include "boardlink/cd_commands.h"

#include <cstring>

#include "boardlink/cd_tracks.h"
#include "boardlink/exit_path.h"
#include "boardlink/link.h"
#include "boardlink/messages.h"
#include "boardlink/target.h"
#include "platform/dos/services.h"

namespace boardlink {
namespace {

// Raises the flag that READ(10) and READ TOC test before they touch a track.
uint8_t handle_test_unit_ready(const uint8_t*) {
  target_state().ready = true;
  cd_set_result(CdResult::Good);
  return 1;
}

uint8_t handle_request_sense(const uint8_t* cdb) { return cd_request_sense(cdb); }

uint8_t handle_read10(const uint8_t* cdb) {
  // Returning here keeps the NotReady result that cd_dispatch stored before the call.
  if (!target_state().ready) return 1;
  return link_state().variant == LinkVariant::Movie ? cd_read10_esc(cdb) : cd_read10(cdb);
}

uint8_t handle_read_toc(const uint8_t* cdb) {
  if (!target_state().ready) return 1;
  return cd_read_toc(cdb);
}

// The command block is ignored, so a start and a stop request both raise end_of_service.
uint8_t handle_start_stop_unit(const uint8_t*) {
  target_state().end_of_service = true;
  cd_set_result(CdResult::Good);
  return 1;
}

uint8_t handle_late(const uint8_t*) {
  TargetState& t = target_state();
  t.late = true;
  t.end_of_service = true;
  cd_set_result(CdResult::Good);
  return 1;
}

struct CdCommand {
  uint8_t opcode;
  const char* name;
  uint8_t (*handler)(const uint8_t* cdb);
};
constexpr CdCommand CD_COMMANDS[] = {
    {CD_CMD_TEST_UNIT_READY, "TEST UNIT READY", handle_test_unit_ready},
    {CD_CMD_REQUEST_SENSE, "REQUEST SENSE", handle_request_sense},
    {CD_CMD_READ10, "READ(10)", handle_read10},
    {CD_CMD_READ_TOC, "READ TOC", handle_read_toc},
    {CD_CMD_START_STOP_UNIT, "START STOP UNIT", handle_start_stop_unit},
    {CD_CMD_LATE, "LATE", handle_late},
};

// Bytes 8 and 7 (allocation, transfer length) as one big-endian count.
uint16_t count_at_7(const uint8_t* cdb) { return static_cast<uint16_t>(cdb[7] << 8 | cdb[8]); }

// Sends at most `limit` leading bytes of `data` (size `size`) as one data phase.
uint16_t piece_size(uint32_t limit, uint32_t size) {
  // Only computes the size; the caller sends. The narrowing loses nothing, as the callers pass
  // sizes of 4 and 8.
  return static_cast<uint16_t>(limit < size ? limit : size);
}

// Owns one DOS file handle, negative when the open failed. close() resets it to -1, so the
// destructor does nothing after an explicit close, such as those made before board_fatal.
class TrackFile {
 public:
  explicit TrackFile(const char* path) : handle_(dos::handle_open(path, dos::Access::Read)) {}
  ~TrackFile() { close(); }
  bool is_open() const { return handle_ >= 0; }
  int handle() const { return handle_; }
  void close() {
    if (handle_ >= 0) dos::handle_close(handle_);
    handle_ = -1;
  }

 private:
  int handle_;
};

// Reads `sectors` sectors into the sector buffer; the bytes after the file's end are
// zeros, so the last sector never carries what an earlier piece left there.
void read_sectors(TrackFile& file, uint32_t sectors) {
  uint8_t* buffer = target_state().sector_buffer;
  const uint32_t want = sectors * CD_SECTOR_SIZE;
  const int32_t got = dos::handle_read(file.handle(), buffer, want);
  if (got < 0) {
    file.close();
    board_fatal(msg::TRACK_READ_FAILED);
  }
  if (static_cast<uint32_t>(got) < want) std::memset(buffer + got, 0, want - got);
}

// Seeks from the file's start. The seek's offset is an unsigned 32-bit value, so a
// position past 2 GiB is reached in two steps of the signed platform call.
bool seek_to(TrackFile& file, uint64_t offset) {
  if (offset > 0xFFFFFFFFu) return false;
  // For offset 3,000,000,000 the first step is 2,147,483,647 and the second, from there,
  // 852,516,353.
  const int32_t first = static_cast<int32_t>(offset < 0x7FFFFFFFu ? offset : 0x7FFFFFFFu);
  if (dos::handle_seek(file.handle(), first, dos::SeekOrigin::Start) < 0) return false;
  const int32_t rest = static_cast<int32_t>(offset - static_cast<uint64_t>(first));
  return rest == 0 || dos::handle_seek(file.handle(), rest, dos::SeekOrigin::Current) >= 0;
}

// The flag selects what is done about the keyboard between full pieces: check_escape, or a local
// test that ends just this transfer.
uint8_t read10(const uint8_t* cdb, bool esc_ends_program) {
  const uint32_t lba = cd_decode_address(cdb + 2, static_cast<uint8_t>(cdb[9] >> 6));
  const uint32_t count = count_at_7(cdb);
  const CdTrack* track = cd_find_track_by_lba(lba);
  if (!track) {
    cd_set_result(CdResult::NoTrack);
    return 1;
  }
  if (count == 0) {
    cd_set_result(CdResult::Good);
    return 1;
  }
  // last_lba is inclusive: 5 sectors from address 100 need a last_lba of at least 104.
  if (lba + count - 1 > track->last_lba) {
    cd_set_result(CdResult::Range);
    return 1;
  }
  TrackFile file(track->path());
  if (!file.is_open()) board_fatal(msg::TRACK_OPEN_FAILED);
  // The file begins at the track's first sector, so address 160 in a track starting at 150 lies 10
  // sectors in. The product is formed in 64 bits so that seek_to can reject what is too large.
  if (!seek_to(file, static_cast<uint64_t>(lba - track->first_lba) * CD_SECTOR_SIZE)) {
    file.close();
    board_fatal(msg::TRACK_READ_FAILED);
  }
  uint32_t pieces = count / TARGET_PIECE_SECTORS;
  uint32_t rest = count % TARGET_PIECE_SECTORS;
  uint8_t result = 1;
  const uint8_t* buffer = target_state().sector_buffer;
  while (pieces > 0) {
    read_sectors(file, TARGET_PIECE_SECTORS);
    result = target_send_sectors(buffer, TARGET_PIECE_SECTORS);
    if (result != 1) break;
    --pieces;
    if (esc_ends_program) {
      check_escape();
    } else if (dos::key_waiting() && dos::read_key() == 27) {
      // The result is still 1 here, so without this the remainder would be sent after the skipped
      // pieces.
      rest = 0;
      break;
    }
  }
  if (rest > 0 && result == 1) {
    read_sectors(file, rest);
    result = target_send_sectors(buffer, static_cast<uint16_t>(rest));
  }
  file.close();
  cd_set_result(CdResult::Good);
  return result;
}

}  // namespace

const CdSense& cd_sense(CdResult result) {
  for (const CdSense& s : CD_SENSE_TABLE)
    if (s.result == result) return s;
  // A result without a row of its own gets the first row.
  return CD_SENSE_TABLE[0];
}

void cd_set_result(CdResult result) {
  const CdSense& s = cd_sense(result);
  TargetState& t = target_state();
  t.status = s.status;
  t.message_in = 0;
  t.sense_key = s.key;
  t.asc = s.asc;
}

void cd_build_sense(uint8_t key, uint8_t asc, uint8_t out[CD_SENSE_SIZE]) {
  std::memset(out, 0, CD_SENSE_SIZE);
  // Fixed-format sense data: byte 7 counts the bytes that follow it, so 10 makes 18 in all.
  out[0] = 0x70;
  out[2] = key;
  out[7] = 10;
  out[8] = 0x10;
  out[9] = asc;
  out[12] = asc;
}

uint8_t cd_dispatch(const uint8_t cdb[12]) {
  // REQUEST SENSE is exempt because storing a result would overwrite the key and code it must
  // report.
  if (cdb[0] != CD_CMD_REQUEST_SENSE) cd_set_result(CdResult::NotReady);
  for (const CdCommand& c : CD_COMMANDS)
    if (c.opcode == cdb[0]) return c.handler(cdb);
  cd_set_result(CdResult::Unsupported);
  return 1;
}

uint8_t cd_request_sense(const uint8_t cdb[12]) {
  uint32_t n = cdb[4];
  if (n == 0) n = 4;
  if (n > CD_SENSE_SIZE) n = CD_SENSE_SIZE;
  TargetState& t = target_state();
  uint8_t sense[CD_SENSE_SIZE];
  // Must come before the Good result below, which replaces the stored key and code.
  cd_build_sense(t.sense_key, t.asc, sense);
  cd_set_result(CdResult::Good);
  return target_send_data(sense, static_cast<uint16_t>(n));
}

uint8_t cd_read_toc(const uint8_t cdb[12]) {
  const uint8_t last = cd_last_track();
  const uint8_t start = cdb[6];
  const bool msf = (cdb[1] & 0x02) != 0;
  uint8_t address[4];
  if (!cd_toc_address(start, msf, address)) {
    cd_set_result(CdResult::Range);
    return 1;
  }
  // Four header bytes plus eight for each track from start to last and for the lead-out. With
  // start 1 and last 3 that is 4 * 8 + 4 = 36; the header then says 34, since its length field
  // does not count itself.
  const uint32_t full = start == CD_LEAD_OUT_TRACK ? 12 : (last - start + 2) * 8u + 4;
  uint32_t allocation = count_at_7(cdb);

  const uint8_t header[4] = {static_cast<uint8_t>((full - 2) >> 8),
                             static_cast<uint8_t>(full - 2), 1, last};
  uint16_t n = piece_size(allocation, sizeof header);
  uint8_t completion = target_send_data(header, n);
  if (completion != 1) return completion;
  // The allocation limits the whole reply: with 10 bytes, the header takes 4 and the first
  // descriptor is cut to 6.
  allocation -= n;

  uint8_t track = start;
  while (allocation > 0) {
    uint8_t descriptor[8] = {0, 4, track, 1, 0, 0, 0, 0};
    cd_toc_address(track, msf, descriptor + 4);
    n = piece_size(allocation, sizeof descriptor);
    completion = target_send_data(descriptor, n);
    if (completion != 1) return completion;
    allocation -= n;
    if (track == CD_LEAD_OUT_TRACK) break;
    // The lead-out follows the last track: with last 3, a start of 1 gives 1, 2, 3, lead-out.
    track = track >= last ? CD_LEAD_OUT_TRACK : static_cast<uint8_t>(track + 1);
  }
  cd_set_result(CdResult::Good);
  return 1;
}

uint8_t cd_read10(const uint8_t cdb[12]) { return read10(cdb, false); }
uint8_t cd_read10_esc(const uint8_t cdb[12]) { return read10(cdb, true); }

}  // namespace boardlink
