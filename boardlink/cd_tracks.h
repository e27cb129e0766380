// The emulated CD-ROM's track list and address codecs. Every registered file is one
// data track of 2048-byte sectors; track 1 starts at block 0 and each further track
// right after the one before. The lead-out (track 0xAA) is the block after the last.
#pragma once
#include <cstdint>
#include <string_view>

namespace boardlink {

inline constexpr uint8_t CD_LEAD_OUT_TRACK = 0xAA;
inline constexpr uint8_t CD_MAX_TRACKS = 99;  // track numbers are one byte below 0xAA
inline constexpr uint32_t CD_SECTOR_SIZE = 2048;
inline constexpr uint32_t CD_MSF_OFFSET = 150;  // the TOC's two-second lead-in

// One node per registered file, in registration order. The node and its path live in
// one paragraph block; the path is NUL-terminated right after the node.
struct CdTrack {
  CdTrack* next;
  uint32_t first_lba;
  uint32_t last_lba;
  uint32_t sectors;
  uint8_t number;
  const char* path() const { return reinterpret_cast<const char*>(this + 1); }
};

// The list, one per program.
struct CdTrackList {
  CdTrack* head = nullptr;
  CdTrack* tail = nullptr;
};
CdTrackList& cd_tracks();

// Appends a track for the file. A missing file, no memory for the node, or a 100th
// track end the program through the link's failure exit.
void cd_add_track(std::string_view path);
void cd_free_tracks();
uint8_t cd_last_track();
const CdTrack* cd_find_track(uint8_t number);
const CdTrack* cd_find_track_by_lba(uint32_t lba);
// The block after the last track (0 with no track).
uint32_t cd_lead_out();

// -1 when either nibble is above 9, else the value.
int bcd_to_bin(uint8_t byte);

// The 4-byte TOC address of a block: big-endian, or 0, M, S, F of lba + 150.
void cd_encode_toc_address(uint32_t lba, bool msf, uint8_t out[4]);
// The TOC address of a track's first block (0xAA: the lead-out). False for track 0,
// a track past the last, or the lead-out of an empty list.
bool cd_toc_address(uint8_t track, bool msf, uint8_t out[4]);

// A READ(10) address: type 0 big-endian block; 1 BCD minutes, seconds, frames (no
// lead-in offset); 2 BCD track number; 3 the lead-out. Anything beyond the lead-out,
// an invalid BCD byte or an unknown track give the lead-out.
uint32_t cd_decode_address(const uint8_t bytes[4], uint8_t type);

}  // namespace boardlink
