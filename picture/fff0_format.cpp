/*
 * Reads the format through one buffer that holds at least a whole row. The probe checks the magic,
 * takes the size from the header and leaves the file just after it; open does not seek, so it
 * relies on that position for its first fill. Each row is then decoded from the buffer, which is
 * topped up as soon as less than a row remains.
 */
#include "picture/fff0_format.h"

#include <cstring>
#include <memory>
#include <new>

#include "picture/file_start.h"

namespace picture {

namespace {

Fff0State* state_of(PictureFile* picture) { return static_cast<Fff0State*>(picture->state); }

bool refill(Fff0State* s) {
  // The unread bytes move to the front, so a row may straddle two reads. At width 3000, 4384 of
  // 16384 bytes remain after the first row and 12000 more are read. A short read at the end of the
  // file is no error here.
  size_t keep = s->valid - s->pos * 4;
  std::memmove(s->buffer, s->buffer + s->pos * 4, keep);
  s->valid = keep + std::fread(s->buffer + keep, 1, sizeof s->buffer - keep, s->file);
  s->pos = 0;
  return !std::ferror(s->file);
}

}  // namespace

uint16_t fff0_read_hex4(const char* text) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    char c = text[i];
    uint32_t d = 0;
    if (c >= '0' && c <= '9')
      d = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'z')
      d = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'Z')
      d = static_cast<uint32_t>(c - 'A' + 10);
    // "0280" gives 0, 2, 40, 640. Letters past F carry into the digit before: "00G0" gives 256,
    // like "0100".
    v = v * 16 + d;
  }
  return static_cast<uint16_t>(v);
}

int fff0_probe(PictureFile* picture, FILE* file, const uint8_t* first_bytes) {
  static const uint8_t kMagic[4] = {0xFF, 0xFF, 0xFF, 0xF0};
  if (std::memcmp(first_bytes, kMagic, 4) != 0) return 0;
  char header[kFff0Header];
  if (!seek_to_start(file) || std::fread(header, 1, sizeof header, file) != sizeof header) return 0;
  picture->width = static_cast<int16_t>(fff0_read_hex4(header + 20));
  picture->height = static_cast<int16_t>(fff0_read_hex4(header + 24));
  picture->subkind = 1;
  picture->handler = &fff0_handler;
  return 1;
}

int fff0_open(PictureFile* picture, FILE* file, int) {
  if (picture->mode != 0) return 0;
  // Sizes of 0x8000 and above read as negative and are refused with the rest.
  if (picture->width < 1 || picture->height < 1) return refuse(picture, FaultKind::Size);
  // A wider row could never be complete in the buffer, so every read would fail.
  if (static_cast<size_t>(picture->width) > kFff0BufferPixels)
    return refuse(picture, FaultKind::RowTooLong, 4L * picture->width, 4L * kFff0BufferPixels);
  auto s = std::unique_ptr<Fff0State>(new (std::nothrow) Fff0State);
  if (!s) return refuse(picture, FaultKind::NoMemory);
  s->file = file;
  if (!refill(s.get())) return refuse(picture, FaultKind::Unreadable);
  picture->state = s.release();
  return 1;
}

int fff0_write_row(PictureFile*, const uint32_t*) { return 0; }

int fff0_read_row(PictureFile* picture, uint32_t* row) {
  Fff0State* s = state_of(picture);
  size_t width = static_cast<size_t>(picture->width);
  // The division drops a pixel cut off by the end of the file. A short row is returned as zeros,
  // and failed makes all later rows fail too.
  if (s->failed || s->valid / 4 - s->pos < width) {
    s->failed = true;
    std::memset(row, 0, width * 4);
    return 0;
  }
  const uint8_t* p = s->buffer + s->pos * 4;
  // Bytes 10 20 30 40 (hex) become the word 20103040: red and green change places.
  for (size_t x = 0; x < width; ++x, p += 4)
    row[x] = fff0_pixel((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]);
  s->pos += width;
  if (s->valid / 4 - s->pos < width && !refill(s)) s->failed = true;  // fails the next row, if any
  return 1;
}

int fff0_close(PictureFile* picture) {
  Fff0State* s = state_of(picture);
  std::fclose(s->file);
  delete s;
  picture->state = nullptr;
  return 1;
}

const PictureHandler fff0_handler = {"", fff0_probe, fff0_open, fff0_write_row, fff0_read_row, fff0_close};

}  // namespace picture
