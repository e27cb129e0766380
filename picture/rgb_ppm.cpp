/*
 * Streams rows between pixel words and a 4096-byte buffer that RgbPpmState holds from a successful
 * open until close. The probe takes a raw picture's size from its side file but leaves a PPM's at
 * 0 x 0, which tells open_reading to parse the header. In reading, `pos` is the next unread byte,
 * and each read refills ahead so that the next row is whole in the buffer. In writing, `pos`
 * counts the bytes waiting; the last of them reach the file in rgbppm_close, so its result decides
 * whether the picture is complete.
 */
#include "picture/rgb_ppm.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "picture/file_start.h"
#include "picture/pixel_rows.h"
#include "platform/dos/files.h"

namespace picture {

namespace {

// The largest int16_t, so sizes checked against it survive the casts into PictureFile.
constexpr int kMaxSide = 32767;
constexpr size_t kSideLine = 512;  // the side file's first line keeps at most 511 characters


// Four integers as "%d %d %d %d" reads them; a value beyond int refuses the line.
bool four_numbers(const char* line, long out[4]) {
  // strtol skips the white space between the numbers. It sets errno on overflow but does not clear
  // it on success, hence the reset on each round. Text after the fourth number is ignored.
  const char* p = line;
  for (int i = 0; i < 4; ++i) {
    char* end;
    errno = 0;
    long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    out[i] = v;
    p = end;
  }
  return true;
}

constexpr long kMaxSample = 65535;

// A decimal number of the PPM header; false when no digit is there. A value above
// `most` is kept just above it, so that it is refused, not wrapped.
bool ppm_number(const uint8_t* buffer, size_t end, size_t& pos, long& value, long most) {
  size_t start = pos;
  value = 0;
  while (pos < end && buffer[pos] >= '0' && buffer[pos] <= '9') {
    // Digits past the limit are still consumed, so `pos` ends behind the whole number. With `most`
    // 32767, "99999999" stops growing at 99999.
    if (value <= most) value = value * 10 + (buffer[pos] - '0');
    ++pos;
  }
  return pos > start;
}

RgbPpmState* state_of(PictureFile* picture) { return static_cast<RgbPpmState*>(picture->state); }

// Refuses a row of `bytes` where only `room` are free in the buffer; 1 when it fits.
int row_fits(PictureFile* picture, size_t bytes, size_t room) {
  // For example, 1365 one-byte-sample pixels take 4095 bytes and fit an empty buffer; 1366 take
  // 4098 and are refused.
  return bytes <= room ? 1 : refuse(picture, FaultKind::RowTooLong, static_cast<long>(bytes), static_cast<long>(room));
}

// The PPM header after "P6": width, height and the maximum sample value, then the one
// byte that ends it. A "#" there starts a comment that ends the header with its line
// (at the first carriage return or line feed), as Netpbm reads it.
int read_ppm_header(PictureFile* picture, RgbPpmState& s) {
  long w, h, max;
  s.pos = 2;
  ppm_skip_space(s.buffer, s.valid, s.pos);
  if (!ppm_number(s.buffer, s.valid, s.pos, w, kMaxSide)) return refuse(picture, FaultKind::BadHeader);
  ppm_skip_space(s.buffer, s.valid, s.pos);
  if (!ppm_number(s.buffer, s.valid, s.pos, h, kMaxSide)) return refuse(picture, FaultKind::BadHeader);
  ppm_skip_space(s.buffer, s.valid, s.pos);
  if (!ppm_number(s.buffer, s.valid, s.pos, max, kMaxSample)) return refuse(picture, FaultKind::BadHeader);
  if (s.pos < s.valid && s.buffer[s.pos] == '#')
    while (s.pos < s.valid && s.buffer[s.pos] != '\n' && s.buffer[s.pos] != '\r') ++s.pos;
  if (s.pos >= s.valid) return refuse(picture, FaultKind::BadHeader);  // the byte that ends the header
  // Exactly one byte is skipped, because the first sample may itself have the value of a white
  // space character.
  ++s.pos;
  // An oversized maximum is reported as 65536, since the value ppm_number leaves depends on the
  // digits: "700000" stops at 70000.
  if (max < 1 || max > kMaxSample) return refuse(picture, FaultKind::PpmMaximum, max > kMaxSample ? kMaxSample + 1 : max);
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return refuse(picture, FaultKind::Size);
  picture->width = static_cast<int16_t>(w);
  picture->height = static_cast<int16_t>(h);
  s.max_value = static_cast<uint32_t>(max);
  s.sample_bytes = max > 255 ? 2 : 1;
  // With a maximum of 15, byte 7 becomes (2 * 7 * 255 + 15) / 30 = 119, and bytes above 15 become
  // 255.
  for (uint32_t v = 0; v < 256; ++v) s.scaled[v] = ppm_scale(v, s.max_value);
  // The first row is read from what open loaded, without a refill, so it must fit behind the
  // header. After a 14-byte header 4082 bytes remain: 1360 one-byte-sample pixels (4080) fit, 1361
  // do not.
  return row_fits(picture, s.row_bytes(picture), kRgbPpmBuffer - s.pos);
}

int open_reading(PictureFile* picture, FILE* file) {
  auto s = std::unique_ptr<RgbPpmState>(new (std::nothrow) RgbPpmState);
  if (!s) return refuse(picture, FaultKind::NoMemory);
  s->file = file;
  // Both kinds start at the file's first byte, wherever earlier probes left it.
  if (!seek_to_start(file)) return refuse(picture, FaultKind::Unreadable);
  // A short read is no error here; a file without a full row opens and fails at the first
  // rgbppm_read_row.
  s->valid = std::fread(s->buffer, 1, kRgbPpmBuffer, file);
  if (std::ferror(file)) return refuse(picture, FaultKind::Unreadable);
  if (picture->width == 0 && picture->height == 0) {
    if (!read_ppm_header(picture, *s)) return 0;
  } else if (picture->width < 1 || picture->height < 1) {
    return refuse(picture, FaultKind::Size);
  } else if (!row_fits(picture, s->row_bytes(picture), kRgbPpmBuffer)) {
    return 0;
  }
  // Ownership passes to the picture last, so every refusal above frees the state and leaves
  // picture->state unset.
  picture->state = s.release();
  return 1;
}

int open_writing(PictureFile* picture, FILE* file, int option) {
  if (picture->width < 1 || picture->height < 1) return refuse(picture, FaultKind::Size);
  if (!row_fits(picture, static_cast<size_t>(picture->width) * 3, kRgbPpmBuffer)) return 0;
  auto s = std::unique_ptr<RgbPpmState>(new (std::nothrow) RgbPpmState);
  if (!s) return refuse(picture, FaultKind::NoMemory);
  s->file = file;
  picture->subkind = static_cast<int16_t>(option);
  const std::string& name = picture->name;
  if (name.size() >= 3 && dos::iequals(name.c_str() + name.size() - 3, "rgb")) {
    errno = 0;
    FILE* side = picture_create_companion(picture, rgb_side_file_name(name.c_str()).c_str());
    if (!side) return refuse(picture, FaultKind::CannotCreate, errno);
    // The probe requires four numbers on this line: a 19 x 6 picture gives "19 6 0 0".
    bool ok = std::fprintf(side, "%d %d 0 0\n", picture->width, picture->height) > 0 && !std::ferror(side);
    // fclose comes first in the test so that the stream is closed even after a failed fprintf; it
    // can also report a write error that buffering had hidden.
    if (std::fclose(side) != 0 || !ok) return refuse(picture, FaultKind::CannotCreate, errno);
  } else {
    // Goes straight to the stream while the row buffer is still empty, so it precedes the pixels.
    std::fprintf(file, "P6\n%ld %ld\n255\n", static_cast<long>(picture->width), static_cast<long>(picture->height));
    if (std::ferror(file)) return refuse(picture, FaultKind::CannotCreate, errno);
  }
  picture->state = s.release();
  return 1;
}

// Samples of two bytes, most significant first, scaled to 0..255.
void wide_samples_to_pixels(const uint8_t* p, uint32_t* out, size_t n, uint32_t max_value) {
  auto sample = [&](size_t i) { return ppm_scale(uint32_t{p[2 * i]} << 8 | p[2 * i + 1], max_value); };
  for (size_t x = 0; x < n; ++x) out[x] = make_pixel(sample(3 * x), sample(3 * x + 1), sample(3 * x + 2));
}

}  // namespace

// The line feed ending a comment is left for the next round, which skips it as white space. A
// carriage return does not end a comment here, unlike after the maximum value.
void ppm_skip_space(const uint8_t* buffer, size_t end, size_t& pos) {
  while (pos < end) {
    if (is_ppm_space(buffer[pos])) {
      ++pos;
    } else if (buffer[pos] == '#') {
      while (pos < end && buffer[pos] != '\n') ++pos;
    } else {
      break;
    }
  }
}

// "photo.rgb" gives "photo.IPR"; a name shorter than three characters is replaced whole.
std::string rgb_side_file_name(const char* name) {
  std::string side(name);
  side.replace(side.size() >= 3 ? side.size() - 3 : 0, 3, "IPR");
  return side;
}

bool has_extension(const char* name, const char* ext) {
  size_t len = std::strlen(name);
  return len >= 4 && name[len - 4] == '.' && dos::iequals(name + len - 3, ext);
}

// Fields are set after the last check that can refuse, so a refused picture reaches the next
// handler unchanged.
int rgbppm_probe(PictureFile* picture, FILE*, const uint8_t* first_bytes) {
  if (has_extension(picture->name.c_str(), "rgb")) {
    FILE* side = dos::open_existing(rgb_side_file_name(picture->name.c_str()), "r");
    if (!side) return 0;
    char line[kSideLine];
    long v[4];
    bool ok = std::fgets(line, sizeof line, side) && four_numbers(line, v);
    std::fclose(side);
    if (!ok || v[0] < 1 || v[1] < 1 || v[0] > kMaxSide || v[1] > kMaxSide) return 0;
    picture->width = static_cast<int16_t>(v[0]);
    picture->height = static_cast<int16_t>(v[1]);
  } else if (has_extension(picture->name.c_str(), "ppm")) {
    if (first_bytes[0] != 'P' || first_bytes[1] != '6') return 0;
    picture->width = 0;
    picture->height = 0;
  } else {
    return 0;
  }
  picture->subkind = 1;
  picture->handler = &rgbppm_handler;
  return 1;
}

int rgbppm_open(PictureFile* picture, FILE* file, int option) {
  return picture->mode == 0 ? open_reading(picture, file) : open_writing(picture, file, option);
}

int rgbppm_read_row(PictureFile* picture, uint32_t* row) {
  RgbPpmState* s = state_of(picture);
  size_t need = s->row_bytes(picture);
  // `failed` is sticky: after one missing row, later calls also give black rows and 0.
  if (s->failed || s->valid - s->pos < need) {
    // The data ended (or could not be read) before this row.
    s->failed = true;
    for (int x = 0; x < picture->width; ++x) row[x] = 0;
    return 0;
  }
  const uint8_t* p = s->buffer + s->pos;
  const size_t width = static_cast<size_t>(picture->width);
  if (s->sample_bytes == 2) {
    wide_samples_to_pixels(p, row, width, s->max_value);
  } else if (s->max_value == 255) {
    rgb_to_pixels(p, row, width);
  } else {
    for (size_t x = 0; x < width; ++x, p += 3) row[x] = make_pixel(s->scaled[p[0]], s->scaled[p[1]], s->scaled[p[2]]);
  }
  s->pos += need;
  // Moves the unread tail to the front and fills up behind it. With 3000-byte rows, the first row
  // of a raw file leaves 1096 bytes, and up to 3000 more are read. Reaching the end of the data
  // here does not fail the row just delivered.
  if (s->valid - s->pos < need) {
    size_t keep = s->valid - s->pos;
    std::memmove(s->buffer, s->buffer + s->pos, keep);
    s->valid = keep + std::fread(s->buffer + keep, 1, kRgbPpmBuffer - keep, s->file);
    s->pos = 0;
    if (std::ferror(s->file)) s->failed = true;  // fails the next row, should one be read
  }
  return 1;
}

int rgbppm_write_row(PictureFile* picture, const uint32_t* row) {
  RgbPpmState* s = state_of(picture);
  size_t need = static_cast<size_t>(picture->width) * 3;
  if (s->failed) return 0;
  // Rows are never split: a full buffer is written out before the row is stored. Resetting `pos`
  // even after a failed write keeps the row inside the buffer.
  if (kRgbPpmBuffer - s->pos < need) {
    if (std::fwrite(s->buffer, 1, s->pos, s->file) != s->pos) s->failed = true;
    s->pos = 0;
  }
  uint8_t* p = s->buffer + s->pos;
  for (int x = 0; x < picture->width; ++x, p += 3) {
    p[0] = static_cast<uint8_t>(row[x] >> 16);
    p[1] = static_cast<uint8_t>(row[x] >> 24);
    p[2] = static_cast<uint8_t>(row[x] >> 8);
  }
  s->pos += need;
  return s->failed ? 0 : 1;
}

int rgbppm_close(PictureFile* picture) {
  RgbPpmState* s = state_of(picture);
  bool ok = true;
  if (picture->mode == 1) {
    // fflush makes stdio hand over its own buffer, so late errors show here; ferror also catches
    // an earlier failure, such as in the header.
    ok = !s->failed && std::fwrite(s->buffer, 1, s->pos, s->file) == s->pos && std::fflush(s->file) == 0 &&
         !std::ferror(s->file);
  }
  // Closes the file in both modes, but a failure counts only for a written picture.
  if (std::fclose(s->file) != 0 && picture->mode == 1) ok = false;
  delete s;
  picture->state = nullptr;
  return ok ? 1 : 0;
}

const PictureHandler rgbppm_handler = {"RGB|PPM", rgbppm_probe, rgbppm_open, rgbppm_write_row, rgbppm_read_row,
                                       rgbppm_close};

}  // namespace picture
