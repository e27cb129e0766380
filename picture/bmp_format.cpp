/*
 * Reads and writes uncompressed BMP pictures of 8 or 24 bits, one row per call, through the
 * functions listed in bmp_handler. bmp_open hangs a BmpState on the picture, the row functions
 * move blocks of rows between the file and its cache, and bmp_close writes what is left, closes
 * the file and frees the state. Callers see the top row first while files mostly hold the bottom
 * row first, so slot, the cache row in use, counts downward. An 8-bit picture collects its palette
 * while rows are written, which is why the palette goes out last.
 */
#include "picture/bmp_format.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "picture/pixel_rows.h"

namespace picture {

const PictureHandler bmp_handler = {"BMP", bmp_probe, bmp_open, bmp_write_row, bmp_read_row, bmp_close};

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kPaletteBytes = 1024;

BmpState* state_of(PictureFile* picture) { return static_cast<BmpState*>(picture->state); }

// A nonzero subkind means 8-bit palette indexes, zero means 24-bit colour.
int bytes_per_pixel(const PictureFile* picture) { return picture->subkind ? 1 : 3; }

// Stride and padding of rows of the picture's width; false (and refused) when a row does
// not fit the cache.
bool set_row_layout(PictureFile* picture, BmpState* s) {
  int pixel_bytes = picture->width * bytes_per_pixel(picture);
  // Rows are rounded up to a multiple of 4 bytes: a 24-bit row 5 pixels wide takes 15 bytes, so
  // the stride is 16 and the padding 1.
  s->stride = (pixel_bytes + 3) & ~3;
  s->padding = s->stride - pixel_bytes;
  // Passing this test guarantees at least one row in the cache, which the slot arithmetic relies
  // on.
  if (s->stride > kBmpCacheBytes) return refuse(picture, FaultKind::RowTooLong, s->stride, kBmpCacheBytes);
  s->cache_rows = kBmpCacheBytes / s->stride;
  // The highest slot stands for a cache with nothing in use: reading loads a block there, and
  // writing starts a fresh one.
  s->slot = s->cache_rows - 1;
  return true;
}

// Leaves the file open. Clearing picture->state makes a second call do nothing.
void release(PictureFile* picture) {
  BmpState* s = state_of(picture);
  if (!s) return;
  reducer_free(s->reducer);
  delete[] s->reduced;
  delete s;
  picture->state = nullptr;
}

bool seek_to(FILE* file, long offset) { return std::fseek(file, offset, SEEK_SET) == 0; }

bool write_bytes(BmpState* s, long offset, const uint8_t* data, size_t n) {
  // Each write seeks first because blocks go out from the end of the file towards its start.
  // failed stays set once raised, so a later good write cannot hide an earlier loss.
  if (!seek_to(s->file, offset) || std::fwrite(data, 1, n, s->file) != n || std::ferror(s->file))
    s->failed = true;
  return !s->failed;
}

int open_for_reading(PictureFile* picture, BmpState* s) {
  // The header comes first, since the row layout needs the width and subkind it sets.
  if (!bmp_read_header(picture, s) || !set_row_layout(picture, s)) return 0;
  if (picture->subkind) {
    // All 256 entries are read whatever the file's colour count; entries past the end of
    // a short file stay black.
    uint8_t raw[kPaletteBytes] = {};
    if (!seek_to(s->file, s->palette_offset)) return refuse(picture, FaultKind::Unreadable);
    size_t got = std::fread(raw, 1, sizeof raw, s->file);
    (void)got;
    if (std::ferror(s->file)) return refuse(picture, FaultKind::Unreadable);
    for (int i = 0; i < 256; ++i)
      s->palette[i] = make_pixel(raw[4 * i + 2], raw[4 * i + 1], raw[4 * i]);
  }
  s->rows_done = 0;
  return 1;
}

int open_for_writing(PictureFile* picture, BmpState* s, int option) {
  // subkind keeps the option; one whose low 16 bits are 0 still asks for 8 bits.
  picture->subkind = option == 0 ? 0 : static_cast<int16_t>(option) != 0 ? static_cast<int16_t>(option) : 1;
  if (!set_row_layout(picture, s)) return 0;
  if (picture->subkind) {
    s->reducer = reducer_new(picture->width, 5);
    s->reduced = new (std::nothrow) uint32_t[static_cast<size_t>(picture->width)]();
    // When only one of the two allocations worked, bmp_open releases it after this refusal.
    if (!s->reducer || !s->reduced) return refuse(picture, FaultKind::NoMemory);
  }
  return bmp_write_header(picture, s) ? 1 : refuse(picture, FaultKind::CannotCreate, errno);
}

}  // namespace

bool bmp_read_le16(FILE* file, uint16_t* value) {
  uint8_t b[2];
  if (std::fread(b, 1, 2, file) != 2) return false;
  *value = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool bmp_read_le32(FILE* file, uint32_t* value) {
  uint8_t b[4];
  if (std::fread(b, 1, 4, file) != 4) return false;
  *value = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
  return true;
}

bool bmp_write_le16(FILE* file, uint16_t value) {
  // The low byte goes first whatever the machine's own byte order: 0x4D42 is written as 42 4D, the
  // letters "BM".
  uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return std::fwrite(b, 1, 2, file) == 2;
}

bool bmp_write_le32(FILE* file, uint32_t value) {
  uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                  static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return std::fwrite(b, 1, 4, file) == 4;
}

int bmp_probe(PictureFile* picture, FILE*, const uint8_t* first_bytes) {
  if (first_bytes[0] != 'B' || first_bytes[1] != 'M') return 0;
  picture->handler = &bmp_handler;
  return 1;
}

bool bmp_read_header(PictureFile* picture, BmpState* s) {
  FILE* f = s->file;
  uint16_t type, planes, bits;
  uint32_t file_size, reserved, info_size, width, height, compression;
  // A short read is reported as unreadable when the stream has an error, and as truncated when the
  // file merely ended.
  auto cut = [&] { return refuse(picture, std::ferror(f) ? FaultKind::Unreadable : FaultKind::Truncated); };
  if (!seek_to(f, 0) || !bmp_read_le16(f, &type) || !bmp_read_le32(f, &file_size) ||
      !bmp_read_le32(f, &reserved) || !bmp_read_le32(f, &s->data_offset) || !bmp_read_le32(f, &info_size))
    return cut();
  // The 12-byte core header lays its fields out otherwise; longer headers begin with the
  // 40-byte one.
  if (info_size < kInfoHeaderBytes) return refuse(picture, FaultKind::HeaderSize, long{info_size});
  if (!bmp_read_le32(f, &width) || !bmp_read_le32(f, &height) || !bmp_read_le16(f, &planes) ||
      !bmp_read_le16(f, &bits) || !bmp_read_le32(f, &compression))
    return cut();
  if (compression != 0) return refuse(picture, FaultKind::Compression, long{compression});
  if (bits == 8) picture->subkind = 1;
  else if (bits == 24) picture->subkind = 0;
  else return refuse(picture, FaultKind::Depth, bits);
  // A negative height stores the rows top row first.
  int64_t signed_height = static_cast<int32_t>(height);
  s->top_down = signed_height < 0;
  // The 64-bit type matters here: negating the lowest 32-bit height would overflow in 32 bits.
  int64_t rows = s->top_down ? -signed_height : signed_height;
  int64_t columns = static_cast<int32_t>(width);
  // The size must be checked before the two casts below cut it to 16 bits.
  if (!picture_size_ok(columns, rows)) return refuse(picture, FaultKind::Size);
  picture->width = static_cast<int16_t>(columns);
  picture->height = static_cast<int16_t>(rows);
  // The palette follows the info header whatever its length: 40 bytes put it at 54, 124 bytes at
  // 138.
  s->palette_offset = kFileHeaderBytes + info_size;
  // A header size that wraps the offset runs past the end of the file.
  return s->palette_offset >= info_size || refuse(picture, FaultKind::Truncated);
}

int bmp_open(PictureFile* picture, FILE* file, int option) {
  auto* s = new (std::nothrow) BmpState;
  if (!s) return refuse(picture, FaultKind::NoMemory);
  s->file = file;
  // The state is attached before the opening steps so that release can find it when one of them
  // fails.
  picture->state = s;
  int ok = picture->mode == 0 ? open_for_reading(picture, s) : open_for_writing(picture, s, option);
  // On failure the file is not closed here, so it remains with the caller.
  if (!ok) release(picture);
  return ok;
}

int bmp_read_row(PictureFile* picture, uint32_t* row) {
  BmpState* s = state_of(picture);
  if (picture->mode != 0 || s->rows_done >= picture->height) return 0;
  // Loads the next block once the cache is used up. With 10 rows and a cache of 4, the first load
  // takes file rows 6 to 9 and slot 3 is the top row of the picture. After 8 rows, left is 1, so
  // slot drops to 1 and file rows 0 and 1 are read.
  if (s->slot == s->cache_rows - 1) {
    int left = picture->height - s->rows_done - 1;
    if (left < s->slot) s->slot = left;
    s->block_top = s->slot;
    int block_rows = s->slot + 1;
    // The file row that cache row 0 receives.
    long first_file_row = s->top_down ? s->rows_done : picture->height - s->rows_done - s->slot - 1;
    size_t want = static_cast<size_t>(block_rows) * static_cast<size_t>(s->stride);
    std::memset(s->cache, 0, want);
    // Nothing of the block is held until its read delivers: a failed seek leaves no
    // count of the previous block behind for later rows to pass.
    s->block_bytes = 0;
    if (!seek_to(s->file, static_cast<long>(s->data_offset) + first_file_row * s->stride)) return 0;
    s->block_bytes = std::fread(s->cache, 1, want, s->file);
    if (std::ferror(s->file)) return 0;
  }
  // In a top-down file the block's first row is the next one wanted, so the cache is walked
  // upward: with block_top 3, slot 3 gives row 0 and slot 2 gives row 1.
  int cache_row = s->top_down ? s->block_top - s->slot : s->slot;
  size_t start = static_cast<size_t>(cache_row) * static_cast<size_t>(s->stride);
  size_t pixel_bytes = static_cast<size_t>(picture->width) * static_cast<size_t>(bytes_per_pixel(picture));
  // A row the file does not hold whole fails; only its padding may be missing.
  if (start + pixel_bytes > s->block_bytes) return 0;
  const uint8_t* p = s->cache + start;
  if (picture->subkind) {
    for (int x = 0; x < picture->width; ++x) row[x] = s->palette[p[x]];
  } else {
    bgr_to_pixels(p, row, static_cast<size_t>(picture->width));
  }
  // Going below 0 puts slot back at the top, which makes the next call load a block.
  if (--s->slot < 0) s->slot = s->cache_rows - 1;
  ++s->rows_done;
  return 1;
}

bool bmp_write_header(PictureFile* picture, BmpState* s) {
  FILE* f = s->file;
  bool indexed = picture->subkind != 0;
  // Pixels start at 54 without a palette and at 1078 with one. The palette's room is only reserved
  // here; bmp_close fills it.
  s->data_offset = kFileHeaderBytes + kInfoHeaderBytes + (indexed ? kPaletteBytes : 0);
  uint32_t image_size = static_cast<uint32_t>(s->stride) * static_cast<uint32_t>(picture->height);
  bool ok = bmp_write_le16(f, 0x4D42) && bmp_write_le32(f, s->data_offset + image_size) &&
            bmp_write_le32(f, 0) && bmp_write_le32(f, s->data_offset) &&
            bmp_write_le32(f, kInfoHeaderBytes) && bmp_write_le32(f, static_cast<uint32_t>(picture->width)) &&
            bmp_write_le32(f, static_cast<uint32_t>(picture->height)) && bmp_write_le16(f, 1) &&
            bmp_write_le16(f, indexed ? 8 : 24) && bmp_write_le32(f, 0) && bmp_write_le32(f, image_size) &&
            bmp_write_le32(f, kBmpPixelsPerMetre) && bmp_write_le32(f, kBmpPixelsPerMetre) &&
            bmp_write_le32(f, 0) && bmp_write_le32(f, 0);
  return ok && !std::ferror(f);
}

int bmp_palette_index(BmpState* s, uint32_t pixel) {
  // Searching first keeps each colour in the palette once, and indexes follow the order of first
  // appearance.
  for (int i = 0; i < s->palette_used; ++i)
    if (s->palette[i] == pixel) return i;
  if (s->palette_used < 256) {
    s->palette[s->palette_used] = pixel;
    return s->palette_used++;
  }
  // With 256 colours taken, a new one is counted and drawn with entry 0.
  ++s->unmatched;
  return 0;
}

void bmp_build_palette(const BmpState* s, uint8_t out[1024]) {
  // Entries not in use stay black, and the fourth byte of each entry stays 0.
  std::memset(out, 0, kPaletteBytes);
  for (int i = 0; i < s->palette_used; ++i) {
    out[4 * i] = pixel_blue(s->palette[i]);
    out[4 * i + 1] = pixel_green(s->palette[i]);
    out[4 * i + 2] = pixel_red(s->palette[i]);
  }
}

int bmp_write_row(PictureFile* picture, const uint32_t* row) {
  BmpState* s = state_of(picture);
  // After a failed write no more rows are accepted.
  if (picture->mode != 1 || s->failed || s->rows_done >= picture->height) return 0;
  uint8_t* p = s->cache + static_cast<size_t>(s->slot) * static_cast<size_t>(s->stride);
  if (picture->subkind) {
    reducer_row(s->reducer, s->reduced, row);
    for (int x = 0; x < picture->width; ++x) *p++ = static_cast<uint8_t>(bmp_palette_index(s, s->reduced[x]));
  } else {
    for (int x = 0; x < picture->width; ++x) {
      *p++ = pixel_blue(row[x]);
      *p++ = pixel_green(row[x]);
      *p++ = pixel_red(row[x]);
    }
  }
  std::memset(p, 0, static_cast<size_t>(s->padding));
  // Filling slot 0 completes a block. With 10 rows and a cache of 4, that first happens while
  // rows_done is 3, so the block goes to file row 10 - 3 - 1 = 6 and covers rows 6 to 9.
  if (s->slot-- == 0) {
    long offset = static_cast<long>(s->data_offset) + static_cast<long>(picture->height - s->rows_done - 1) * s->stride;
    // The slot is reset before the write, so bmp_close does not take a block that failed for
    // leftover rows.
    s->slot = s->cache_rows - 1;
    if (!write_bytes(s, offset, s->cache, static_cast<size_t>(s->cache_rows) * static_cast<size_t>(s->stride))) return 0;
  }
  ++s->rows_done;
  return 1;
}

// Needs the state from a successful bmp_open, and the picture has none afterwards.
int bmp_close(PictureFile* picture) {
  BmpState* s = state_of(picture);
  bool ok = true;
  if (picture->mode == 1) {
    // Rows still in the cache lie above slot. Once the whole picture has been passed in, they are
    // its bottom rows and belong at the start of the pixel data: with 10 rows and a cache of 4,
    // slot ends at 1 and cache rows 2 and 3 are written.
    if (s->slot < s->cache_rows - 1) {
      size_t from = static_cast<size_t>(s->slot + 1) * static_cast<size_t>(s->stride);
      size_t n = static_cast<size_t>(s->cache_rows - 1 - s->slot) * static_cast<size_t>(s->stride);
      write_bytes(s, static_cast<long>(s->data_offset), s->cache + from, n);
    }
    if (picture->subkind) {
      uint8_t raw[kPaletteBytes];
      bmp_build_palette(s, raw);
      write_bytes(s, kFileHeaderBytes + kInfoHeaderBytes, raw, sizeof raw);
    }
    ok = !s->failed && std::fflush(s->file) == 0;
  }
  // The file is closed and the state freed even after a failure; a failed close also makes the
  // result 0.
  if (std::fclose(s->file) != 0) ok = false;
  release(picture);
  return ok ? 1 : 0;
}

}  // namespace picture
