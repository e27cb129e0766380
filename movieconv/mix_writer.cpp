/*
 * Writes one movie at a time through a single shared writer. Creation sizes the header from the
 * frame count and skips over its place in the file; each append writes a frame's code and then its
 * index entry; finishing adds the closing entries and padding, then goes back to write the header.
 * The count given at creation must cover every frame appended, because it fixes the room for the
 * index. A failed write or seek is remembered, and the finish then discards the file.
 */
#include "movieconv/mix_writer.h"

#include <cstring>

#include "movieconv/messages.h"

namespace movieconv {

MixWriter& mix_writer() {
  static MixWriter w;
  return w;
}

// 497 frames need 52 + 4 * 499 = 2048 bytes, exactly one sector, and one frame more takes a
// second. A negative count is treated as zero.
uint32_t mix_header_sectors(int32_t frames) {
  uint64_t bytes = 52 + 4 * (uint64_t(frames < 0 ? 0 : frames) + 2);
  return uint32_t((bytes + kSectorBytes - 1) / kSectorBytes);
}

// The division drops its remainder, so speed 7 gives 8. The speed must not be zero.
uint8_t mix_frames_per_second(int movie_speed) { return uint8_t((60 / movie_speed) & 0xFF); }

namespace {

void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Only the low 16 bits of the size are stored, so callers must keep it within 65535.
void add_entry(MixWriter& w, uint32_t size, uint8_t type) {
  uint8_t* e = w.header.data() + w.next_entry;
  e[0] = uint8_t(size);
  e[1] = uint8_t(size >> 8);
  e[2] = type;
  e[3] = 0;
  w.next_entry += 4;
}

}  // namespace

bool mix_create(std::string_view name, int32_t frames, int movie_speed, std::string& reason) {
  MixWriter& w = mix_writer();
  mix_discard();
  reason.clear();
  if (frames > kMixMaxFrames) {
    reason = msg::kReasonFrames;
    return false;
  }
  if (!w.file.open(name)) return false;
  w.header_sectors = mix_header_sectors(frames);
  w.header.assign(size_t(w.header_sectors) * kSectorBytes, 0);
  std::memcpy(w.header.data(), "MIX", 4);
  w.header[37] = 15;
  w.header[38] = mix_frames_per_second(movie_speed);
  put_le32(w.header.data() + 40, w.header_sectors);
  w.next_entry = 52;
  w.total = 0;
  w.write_failed = false;
  // A failed seek still returns true here; it surfaces later, when mix_finish returns false.
  if (!w.file.seek(long(w.header.size()))) w.write_failed = true;
  return true;
}

// The 12 bytes checked before writing are this frame's entry plus the two that mix_finish adds
// without a check of its own. A refused size leaves write_failed alone, so the movie can still be
// finished with the frames it has.
bool mix_append_frame(const uint8_t* code, uint32_t size, std::string& reason) {
  MixWriter& w = mix_writer();
  if (!w.file.is_open()) return false;
  if (size > kMixMaxFrameBytes || size == 0) {
    reason = msg::kReasonVrlSize0;
    if (size > kMixMaxFrameBytes) reason = "VRL size > 65535";
    return false;
  }
  // The index has room for the frames counted at creation; a walk never hands out more.
  if (w.next_entry + 12 > w.header.size() || !w.file.write(code, size)) {
    w.write_failed = true;
    reason = msg::kReasonWrite;
    return false;
  }
  add_entry(w, size, MIX_ENTRY_FRAME);
  w.total += size;
  return true;
}

bool mix_finish() {
  MixWriter& w = mix_writer();
  if (!w.file.is_open()) return true;
  uint32_t data_sectors = (w.total + kSectorBytes - 1) / kSectorBytes;
  // 5000 data bytes take three sectors and 6144 - 5000 = 1144 bytes of padding; data that already
  // ends on a sector boundary gets none.
  uint32_t pad = data_sectors * kSectorBytes - w.total;
  add_entry(w, pad, MIX_ENTRY_PAD);
  add_entry(w, 0, MIX_ENTRY_END);
  static const uint8_t zeros[kSectorBytes] = {};
  bool ok = !w.write_failed && w.file.write(zeros, pad);
  put_le32(w.header.data() + 44, data_sectors);
  // The header goes last because its index and data sector count are complete only now.
  ok = ok && w.file.seek(0) && w.file.write(w.header.data(), w.header.size());
  ok = ok && w.file.commit();
  if (!ok) w.file.discard();
  w.header.clear();
  return ok;
}

void mix_discard() {
  MixWriter& w = mix_writer();
  if (w.file.is_open()) w.file.discard();
  w.header.clear();
}

}  // namespace movieconv
