/*
 * Keeps the registered files as a linked list of tracks laid end to end in one run of block
 * numbers, and converts between block numbers and the address forms of the CD commands.
 * Registration appends at the tail and derives the new number and first block from the track
 * before it. Lookups walk from the head, while the last track number and the lead-out are read
 * from the tail. The address functions build on these, so their answers change with each track
 * added.
 */
#include "boardlink/cd_tracks.h"

#include <cstring>
#include <new>
#include <string>

#include "boardlink/dos_utils.h"
#include "boardlink/exit_path.h"
#include "boardlink/messages.h"

namespace boardlink {

CdTrackList& cd_tracks() {
  static CdTrackList list;
  return list;
}

void cd_add_track(std::string_view path) {
  const std::string name(path);
  if (!file_exists(name)) board_fatal(msg::TRACK_FILE_MISSING, name.c_str());
  CdTrackList& list = cd_tracks();
  // Track numbers are one byte and 0xAA is the lead-out: a 100th track is refused.
  if (list.tail && list.tail->number >= CD_MAX_TRACKS)
    board_fatal(msg::TRACKS_TOO_MANY, name.c_str());
  // The extra byte holds the terminator of the path, which is copied in behind the node because
  // the caller's view need not outlive this call.
  void* block = alloc_paragraphs(static_cast<uint32_t>(sizeof(CdTrack) + name.size() + 1));
  if (!block) board_fatal(msg::TRACK_NO_MEMORY);
  CdTrack* t = new (block) CdTrack{};
  std::memcpy(reinterpret_cast<char*>(t + 1), name.c_str(), name.size() + 1);

  const uint64_t size = file_size(name);
  // Rounds up to whole sectors, so 2049 bytes take 2. An empty file still gets 1, otherwise
  // last_lba would fall before first_lba.
  const uint64_t sectors = (size + CD_SECTOR_SIZE - 1) / CD_SECTOR_SIZE;
  t->sectors = sectors == 0 ? 1 : static_cast<uint32_t>(sectors);
  t->next = nullptr;
  if (!list.tail) {
    t->number = 1;
    t->first_lba = 0;
    list.head = t;
  } else {
    t->number = static_cast<uint8_t>(list.tail->number + 1);
    // Leaves no gap: a 5000-byte first track has 3 sectors, blocks 0 to 2, and the second starts
    // at 3.
    t->first_lba = list.tail->last_lba + 1;
    list.tail->next = t;
  }
  t->last_lba = t->first_lba + t->sectors - 1;
  list.tail = t;
}

void cd_free_tracks() {
  CdTrackList& list = cd_tracks();
  CdTrack* t = list.head;
  while (t) {
    // The link is read before the node's memory is released.
    CdTrack* next = t->next;
    t->~CdTrack();
    free_paragraphs(t);
    t = next;
  }
  // With both ends cleared, a second call does nothing and a later registration starts again at
  // track 1, block 0.
  list.head = list.tail = nullptr;
}

uint8_t cd_last_track() {
  const CdTrackList& list = cd_tracks();
  return list.tail ? list.tail->number : 0;
}

const CdTrack* cd_find_track(uint8_t number) {
  for (const CdTrack* t = cd_tracks().head; t; t = t->next)
    if (t->number == number) return t;
  return nullptr;
}

const CdTrack* cd_find_track_by_lba(uint32_t lba) {
  for (const CdTrack* t = cd_tracks().head; t; t = t->next)
    if (t->first_lba <= lba && lba <= t->last_lba) return t;
  return nullptr;
}

uint32_t cd_lead_out() {
  const CdTrackList& list = cd_tracks();
  return list.tail ? list.tail->last_lba + 1 : 0;
}

int bcd_to_bin(uint8_t byte) {
  const int hi = byte >> 4, lo = byte & 0x0F;
  if (hi > 9 || lo > 9) return -1;
  return 10 * hi + lo;
}

void cd_encode_toc_address(uint32_t lba, bool msf, uint8_t out[4]) {
  if (!msf) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(lba >> (24 - 8 * i));
    return;
  }
  // Widened first so that adding the offset cannot wrap. Block 0 becomes 150, which is 0:02:00,
  // and block 4350 becomes 1:00:00; the fields are binary, not BCD.
  const uint64_t x = static_cast<uint64_t>(lba) + CD_MSF_OFFSET;
  out[0] = 0;
  out[1] = static_cast<uint8_t>(x / 4500);
  out[2] = static_cast<uint8_t>((x / 75) % 60);
  out[3] = static_cast<uint8_t>(x % 75);
}

bool cd_toc_address(uint8_t track, bool msf, uint8_t out[4]) {
  const uint8_t last = cd_last_track();
  if (track == CD_LEAD_OUT_TRACK) {
    if (last == 0) return false;
    cd_encode_toc_address(cd_lead_out(), msf, out);
    return true;
  }
  if (track == 0 || track > last) return false;
  // Numbers run from 1 to last without gaps, so after the range check the lookup finds a node.
  cd_encode_toc_address(cd_find_track(track)->first_lba, msf, out);
  return true;
}

uint32_t cd_decode_address(const uint8_t bytes[4], uint8_t type) {
  const uint32_t lead_out = cd_lead_out();
  // Starting from the lead-out makes type 3, a bad BCD byte and an unknown track all end there
  // without a branch of their own.
  uint32_t lba = lead_out;
  switch (type & 3) {
    case 0:
      lba = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
            (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
      break;
    case 1: {
      const int m = bcd_to_bin(bytes[0]), s = bcd_to_bin(bytes[1]), f = bcd_to_bin(bytes[2]);
      if (m >= 0 && s >= 0 && f >= 0) lba = static_cast<uint32_t>(m * 4500 + s * 75 + f);
      break;
    }
    case 2: {
      const int n = bcd_to_bin(bytes[0]);
      const CdTrack* t = n > 0 ? cd_find_track(static_cast<uint8_t>(n)) : nullptr;
      if (t) lba = t->first_lba;
      break;
    }
    default:
      break;
  }
  return lba > lead_out ? lead_out : lba;
}

}  // namespace boardlink
