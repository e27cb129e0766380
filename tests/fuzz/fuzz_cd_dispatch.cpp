// Feeds arbitrary command blocks to the CD emulation's dispatcher over a recording
// target driver, with three tracks whose every sector carries its own block address,
// and checks each answer: a status and sense from the named table, data phases no
// longer than the command allows, and sectors that come from one track in order,
// never from outside it.
//
// The input is a run of 13-byte records: a control byte (bit 0: an Esc key waits)
// and a 12-byte command block.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "boardlink/cd_commands.h"
#include "boardlink/cd_tracks.h"
#include "boardlink/target.h"
#include "boardlink/tests/fake_driver.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

using namespace boardlink;

void check(bool ok) {
  if (!ok) std::abort();
}

// Each sector begins with its block address (big-endian) and its track number; the
// rest of it is filled with the track number. The last track ends inside a sector.
void make_track(const std::string& path, uint32_t first_lba, uint32_t bytes, uint8_t number) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  for (uint32_t i = 0; i < bytes; ++i) {
    const uint32_t lba = first_lba + i / CD_SECTOR_SIZE;
    const uint32_t at = i % CD_SECTOR_SIZE;
    const int byte = at < 4 ? static_cast<uint8_t>(lba >> (24 - 8 * at)) : number;
    std::fputc(byte, f);
  }
  std::fclose(f);
}

void setup() {
  // No key from the terminal: only the injected Esc counts.
  if (!std::freopen("/dev/null", "r", stdin)) std::abort();
  const std::string a = fuzz_scratch::file("cd", "a.afm");
  const std::string b = fuzz_scratch::file("cd", "b.afm");
  const std::string c = fuzz_scratch::file("cd", "c.afm");
  make_track(a, 0, 3 * CD_SECTOR_SIZE, 1);
  make_track(b, 3, 0, 2);
  make_track(c, 4, 40 * CD_SECTOR_SIZE + 7, 3);  // 41 sectors: LBA 4..44
  cd_add_track(a);
  cd_add_track(b);
  cd_add_track(c);
}

bool in_table(const TargetState& t) {
  for (const CdSense& s : CD_SENSE_TABLE)
    if (s.status == t.status && s.key == t.sense_key && s.asc == t.asc) return true;
  return false;
}

void check_sectors(const uint8_t* cdb, const fake::FakeBoard& board) {
  uint32_t expect = cd_decode_address(cdb + 2, static_cast<uint8_t>(cdb[9] >> 6));
  const CdTrack* track = nullptr;
  uint32_t sent = 0;
  for (const fake::TargetCall& call : board.target_calls) {
    if (call.function == TARGET_FN_SEND_DATA) std::abort();  // READ(10) sends sectors only
    if (call.function != TARGET_FN_SEND_SECTORS) continue;
    check(call.data.size() % CD_SECTOR_SIZE == 0 && !call.data.empty());
    check(call.data.size() <= TARGET_SECTOR_BUFFER);
    for (size_t at = 0; at < call.data.size(); at += CD_SECTOR_SIZE, ++expect, ++sent) {
      const uint8_t* s = call.data.data() + at;
      const uint32_t lba = static_cast<uint32_t>(s[0]) << 24 | s[1] << 16 | s[2] << 8 | s[3];
      const CdTrack* t = cd_find_track_by_lba(expect);
      check(t != nullptr);
      if (!track) track = t;
      check(t == track);  // one track only
      const bool empty_track = t->number == 2;
      if (empty_track) {
        for (size_t i = 0; i < CD_SECTOR_SIZE; ++i) check(s[i] == 0);
      } else {
        check(lba == expect);
        check(s[4] == t->number);
      }
    }
  }
  check(sent <= static_cast<uint32_t>(cdb[7] << 8 | cdb[8]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fake::FakeBoard board;
  static fake::Installed installed(board);
  static bool ready = (setup(), true);
  (void)ready;

  TargetState& t = target_state();
  t.ready = false;
  t.status = 2;
  t.sense_key = 6;
  t.asc = 0x29;
  for (size_t at = 0; at + 13 <= size; at += 13) {
    const uint8_t* cdb = data + at + 1;
    board.target_calls.clear();
    board.esc_keys = data[at] & 1;
    t.end_of_service = false;
    const uint8_t r = cd_dispatch(cdb);
    check(r == 1);
    check(in_table(t));
    check(t.message_in == 0);
    switch (cdb[0]) {
      case CD_CMD_READ10:
        check_sectors(cdb, board);
        break;
      case CD_CMD_REQUEST_SENSE:
        check(board.target_calls.size() == 1 && board.target_calls[0].data.size() <= 18);
        break;
      case CD_CMD_READ_TOC: {
        uint32_t total = 0;
        for (const fake::TargetCall& c : board.target_calls) {
          check(c.function == TARGET_FN_SEND_DATA && c.data.size() <= 8);
          total += static_cast<uint32_t>(c.data.size());
        }
        check(total <= static_cast<uint32_t>(cdb[7] << 8 | cdb[8]));
        check(total <= 4 + 8 * 4);
        break;
      }
      case CD_CMD_START_STOP_UNIT:
      case CD_CMD_LATE:
        check(t.end_of_service && t.status == 0);
        break;
      default:
        check(board.target_calls.empty());
    }
  }
  return 0;
}
