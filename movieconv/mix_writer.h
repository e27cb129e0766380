// The MIX movie file: a header of H 2048-byte sectors with an index of frames, then the
// frames' VRL code back to back, padded with zeros to a whole sector. The index is kept
// in memory and the header written once at the end; frames stream straight to the file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/outfile.h"

namespace movieconv {

inline constexpr uint32_t kSectorBytes = 2048;
inline constexpr uint8_t MIX_ENTRY_FRAME = 3;
inline constexpr uint8_t MIX_ENTRY_PAD = 4;
inline constexpr uint8_t MIX_ENTRY_END = 5;
inline constexpr int32_t kMixMaxFrames = 15857;      // a header of at most 31 sectors
inline constexpr uint32_t kMixMaxFrameBytes = 65535;  // the entry's 16-bit size

// Header sectors for a movie of `frames` frames: room for their entries and the
// padding and end entries after the 52 bytes before the index.
uint32_t mix_header_sectors(int32_t frames);
// Frames per second (byte 38) of a movie speed.
uint8_t mix_frames_per_second(int movie_speed);

// The writer of the one movie being made.
struct MixWriter {
  dos::OutputFile file;
  std::vector<uint8_t> header;  // H sectors
  size_t next_entry = 0;        // byte offset of the next index entry
  uint32_t total = 0;           // data bytes written (T)
  uint32_t header_sectors = 0;  // H
  bool write_failed = false;
};
MixWriter& mix_writer();

// Creates the movie for `frames` frames at `movie_speed`: "" when it is open, else the
// failure reason ("Frames > 15857" before anything is created, "" with `created` false
// when the file cannot be created).
bool mix_create(std::string_view name, int32_t frames, int movie_speed, std::string& reason);
// Appends one frame's code and its index entry; false on a write error or a frame that
// does not fit the entry's size field (reason set).
bool mix_append_frame(const uint8_t* code, uint32_t size, std::string& reason);
// Completes and closes the movie; false when a write failed (the file is then removed).
// Nothing to do (true) when no movie is open.
bool mix_finish();
// Drops an open movie without completing it.
void mix_discard();

}  // namespace movieconv
