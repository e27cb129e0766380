/*
 * Reads and writes run-length coded pictures in two record layouts with one set of templates; a
 * layout class supplies the bit positions, the longest run and the colour conversion. When
 * reading, pic_probe checks the header, picks the handler and leaves the stream at the first
 * record, where open_reading starts to fill its buffer. When writing, open_writing puts out the
 * header and keeps room for the data length, which close_picture fills in once the size is known.
 * The colour and run in the state carry over from row to row, so rows must be handled in order.
 */
#include "picture/pic_format.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "picture/color_reducer.h"
#include "picture/file_start.h"
#include "picture/pic_header.h"

namespace picture {

namespace {

// What tells the two record layouts apart.
struct Pic16Layout {
  static constexpr size_t kBuffer = 8192;
  static constexpr uint32_t kMaxRun = 65535;
  // Record 0x12340005 is colour 0x1234 with a run of 5.
  static uint32_t colour_of(uint32_t record) { return record >> 16; }
  static uint32_t run_of(uint32_t record) { return record & 0xFFFF; }
  static uint32_t record(uint32_t colour, uint32_t run) { return (colour << 16) | run; }
  static uint32_t to_pixel(uint32_t colour) { return pic_color16_to_pixel(static_cast<uint16_t>(colour)); }
  static uint32_t from_pixel(uint32_t pixel) { return pic_pixel_to_color16(pixel); }
};

struct Pic25Layout {
  static constexpr size_t kBuffer = 16384;
  static constexpr uint32_t kMaxRun = 127;
  // The colour keeps its place in the word, bit 7 included, and only the run bits are cleared:
  // 0x11223385 gives colour 0x11223380 and run 5.
  static uint32_t colour_of(uint32_t record) { return record & ~0x7Fu; }
  static uint32_t run_of(uint32_t record) { return record & 0x7Fu; }
  static uint32_t record(uint32_t colour, uint32_t run) { return colour | run; }
  static uint32_t to_pixel(uint32_t colour) { return pic25_word_to_pixel(colour); }
  static uint32_t from_pixel(uint32_t pixel) { return pic25_pixel_to_word(pixel); }
};

// Private state of both handlers. Reading takes records only from the data the file
// holds: the data length is not trusted, since files made elsewhere may carry a wrong
// one (it is not needed to read the records). Writing counts the bytes it writes.
template <typename Layout>
struct PicRunState {
  FILE* file = nullptr;
  uint8_t buffer[Layout::kBuffer] = {};
  size_t valid = 0;              // bytes of the buffer that hold file data (reading)
  // When writing, this is also the number of bytes waiting to be flushed.
  size_t pos = 0;                // next byte in the buffer
  long header_end = 0;           // file position of the data length (writing)
  uint32_t bytes_written = 0;     // kept to 32 bits, as the data length field is
  uint32_t colour = 0;           // current colour: its colour field (writing), pixel word (reading)
  uint32_t run = 0;
  bool failed = false;
  std::vector<uint32_t> reduced; // the colour-reduced row (16-bit writing)
  ColorReducer* reducer = nullptr;

  // Also runs when open_writing gives up half-way, and with a null reducer when reading or when no
  // reduction is asked for.
  ~PicRunState() { reducer_free(reducer); }

  // Moves the unread bytes to the front before reading more, so a record split between two reads
  // is joined again. Reaching the end of the file is no error here; next_record notices it from
  // the bytes that are left.
  bool refill() {
    size_t keep = valid - pos;
    std::memmove(buffer, buffer + pos, keep);
    size_t n = std::fread(buffer + keep, 1, Layout::kBuffer - keep, file);
    valid = keep + n;
    pos = 0;
    return !std::ferror(file);
  }

  // A tail of 1 to 3 bytes after the refill counts as the end of the data, not as a record.
  bool next_record(uint32_t& record) {
    if (valid - pos < 4 && (!refill() || valid - pos < 4)) return false;
    const uint8_t* p = buffer + pos;
    record = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    pos += 4;
    return true;
  }

  bool flush() {
    if (pos == 0) return true;
    bool ok = std::fwrite(buffer, 1, pos, file) == pos;
    bytes_written += static_cast<uint32_t>(pos);
    pos = 0;
    return ok && !std::ferror(file);
  }

  // pos stays a multiple of 4, because writing starts at 4 and the buffer sizes divide by 4. It
  // therefore meets kBuffer exactly, and flushing at that point leaves room for the next record.
  bool emit(uint32_t record) {
    uint8_t* p = buffer + pos;
    p[0] = static_cast<uint8_t>(record >> 24);
    p[1] = static_cast<uint8_t>(record >> 16);
    p[2] = static_cast<uint8_t>(record >> 8);
    p[3] = static_cast<uint8_t>(record);
    pos += 4;
    return pos < Layout::kBuffer || flush();
  }
};

using PicState = PicRunState<Pic16Layout>;
using Pic25State = PicRunState<Pic25Layout>;

// The cast is unchecked: State must be the layout that the picture's open function created.
template <typename State>
State* state_of(PictureFile* picture) {
  return static_cast<State*>(picture->state);
}

bool size_fits(const PictureFile* picture) {
  return picture->width >= 1 && picture->height >= 1;  // both are 16-bit, so at most 32,767
}

PicHeader header_for(const PictureFile* picture, int16_t colour_bits, int16_t col, int16_t len) {
  PicHeader h;
  h.mod = PIC_MOD_RLN;
  h.pxn[0] = picture->width;
  h.pxn[1] = picture->height;
  h.pxs[0] = 4;
  h.pxs[1] = 3;
  h.frm = 1;
  const int16_t names[] = {PIC_GRN, PIC_RED, PIC_BLU, PIC_TRP};
  for (int i = 0; i < 4; ++i) {
    h.cst_names[i] = names[i];
    h.cst_widths[i] = i < 3 ? colour_bits : 1;
  }
  h.dst_names[0] = PIC_COL;
  h.dst_widths[0] = col;
  h.dst_names[1] = PIC_LEN;
  h.dst_widths[1] = len;
  return h;
}

// The stream must already stand after the data length, where pic_probe leaves it. A file without
// records still opens; its first row fails instead.
template <typename Layout>
int open_reading(PictureFile* picture, FILE* file) {
  if (!size_fits(picture)) return refuse(picture, FaultKind::Size);
  auto state = std::unique_ptr<PicRunState<Layout>>(new (std::nothrow) PicRunState<Layout>);
  if (!state) return refuse(picture, FaultKind::NoMemory);
  state->file = file;
  if (!state->refill()) return refuse(picture, FaultKind::Unreadable);
  picture->state = state.release();
  return 1;
}

// picture->state is set only on success. On failure the unique_ptr frees the state and the file
// stays open for the caller, which closes it.
template <typename Layout>
int open_writing(PictureFile* picture, FILE* file, int16_t colour_bits, int16_t col, int16_t len,
                 int reducer_method, bool reduce) {
  if (!size_fits(picture)) return refuse(picture, FaultKind::Size);
  auto state = std::unique_ptr<PicRunState<Layout>>(new (std::nothrow) PicRunState<Layout>);
  if (!state) return refuse(picture, FaultKind::NoMemory);
  state->file = file;
  if (!pic_write_header(header_for(picture, colour_bits, col, len), file))
    return refuse(picture, FaultKind::CannotCreate, errno);
  if (reduce) {
    state->reducer = reducer_new(picture->width, static_cast<int16_t>(reducer_method));
    if (!state->reducer) return refuse(picture, FaultKind::NoMemory);
    try {
      state->reduced.resize(static_cast<size_t>(picture->width));
    } catch (const std::bad_alloc&) {
      return refuse(picture, FaultKind::NoMemory);
    }
  }
  // Taken after the header is written and before any record, so it is the place close_picture
  // seeks back to.
  state->header_end = std::ftell(file);
  if (state->header_end < 0) return 0;
  // The buffer starts zeroed, so the first flush writes four zero bytes as a placeholder for the
  // length.
  state->pos = 4;  // the data length, completed at close
  picture->state = state.release();
  return 1;
}

// A run may cover several rows: with width 4, a run of 10 fills two rows and leaves 2 pixels in
// the state for the third.
template <typename Layout>
int read_row(PictureFile* picture, uint32_t* row) {
  auto* s = state_of<PicRunState<Layout>>(picture);
  int x = 0, width = picture->width;
  while (x < width && !s->failed) {
    if (s->run == 0) {
      // The next record only when a pixel needs it; a run of 0 adds nothing.
      uint32_t record;
      if (!s->next_record(record)) {
        s->failed = true;
        break;
      }
      s->colour = Layout::to_pixel(Layout::colour_of(record));
      s->run = Layout::run_of(record);
      continue;
    }
    int n = s->run < static_cast<uint32_t>(width - x) ? static_cast<int>(s->run) : width - x;
    for (int i = 0; i < n; ++i) row[x + i] = s->colour;
    x += n;
    s->run -= static_cast<uint32_t>(n);
  }
  // The rest of the row is blanked so that the caller gets no stale pixels. The flag stays set, so
  // later rows fail as well.
  if (s->failed) {
    for (; x < width; ++x) row[x] = 0;
    return 0;
  }
  return 1;
}

// A run is emitted only when the colour changes or the run is full; the last one waits in the
// state for the next row or for close. In the 7-bit layout, 300 equal pixels become runs of 127,
// 127 and 46. At the start the run is 0, so the initial colour emits no record.
template <typename Layout>
int write_pixels(PicRunState<Layout>* s, const uint32_t* row, int width) {
  for (int x = 0; x < width && !s->failed; ++x) {
    uint32_t colour = Layout::from_pixel(row[x]);
    if (colour == s->colour) {
      if (s->run == Layout::kMaxRun) {
        if (!s->emit(Layout::record(s->colour, s->run))) s->failed = true;
        s->run = 0;
      }
      ++s->run;
    } else {
      if (s->run > 0 && !s->emit(Layout::record(s->colour, s->run))) s->failed = true;
      s->colour = colour;
      s->run = 1;
    }
  }
  return s->failed ? 0 : 1;
}

// Frees the state and closes the file in both modes, even after a failure. When writing, the
// pending run must be emitted before the flush, and the flush must precede the length, which
// counts the flushed bytes.
template <typename Layout>
int close_picture(PictureFile* picture) {
  auto* s = state_of<PicRunState<Layout>>(picture);
  bool ok = true;
  if (picture->mode == 1) {
    ok = !s->failed;
    if (ok && s->run > 0) ok = s->emit(Layout::record(s->colour, s->run));
    ok = ok && s->flush();
    // The length field does not count itself: three records make 16 bytes written and a length of
    // 12.
    uint32_t length = s->bytes_written - 4;
    uint8_t be[4] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                     static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    ok = ok && std::fseek(s->file, s->header_end, SEEK_SET) == 0 && std::fwrite(be, 1, 4, s->file) == 4 &&
         std::fflush(s->file) == 0 && !std::ferror(s->file);
  }
  if (std::fclose(s->file) != 0 && picture->mode == 1) ok = false;
  delete s;
  picture->state = nullptr;
  return ok ? 1 : 0;
}

}  // namespace

int pic_probe(PictureFile* picture, FILE* file, const uint8_t* first_bytes) {
  if (std::memcmp(first_bytes, "image", 5) != 0) return 0;
  PicHeader h;
  // An earlier probe may have moved the stream, so the header is parsed from the first byte again.
  if (!seek_to_start(file) || !pic_parse_header(h, file)) return 0;
  if (h.mod != PIC_MOD_RLN) return 0;
  uint32_t length;
  if (!pic_read_be32(file, length)) return 0;
  if (h.dst_names[0] != PIC_COL || h.dst_names[1] != PIC_LEN) return 0;
  // The widths of colour and run decide the layout, and the choice goes into picture->handler,
  // which picture_open then uses in place of the handler it was probing.
  const PictureHandler* chosen;
  if (h.dst_widths[0] == 16 && h.dst_widths[1] == 16)
    chosen = &pic_handler;
  else if (h.dst_widths[0] == 25 && h.dst_widths[1] == 7)
    chosen = &pic25_handler;
  else
    return 0;
  picture->width = h.pxn[0];
  picture->height = h.pxn[1];
  picture->subkind = h.mod;
  picture->data_length = static_cast<int32_t>(length);
  picture->reserved = 0;
  picture->handler = chosen;
  return 1;
}

int pic25_probe(PictureFile* picture, FILE* file, const uint8_t* first_bytes) {
  return pic_probe(picture, file, first_bytes);
}

// When writing, option 4 hands the picture over to the other layout. The handler is replaced
// first, so that later row and close calls match the state created; other options go on as the
// reducer's method.
int pic_open(PictureFile* picture, FILE* file, int option) {
  if (picture->mode == 0) return open_reading<Pic16Layout>(picture, file);
  if (option == kPic25Option) {
    picture->handler = &pic25_handler;
    return pic25_open(picture, file, 0);
  }
  return open_writing<Pic16Layout>(picture, file, 5, 16, 16, option, true);
}

int pic25_open(PictureFile* picture, FILE* file, int) {
  if (picture->mode == 0) return open_reading<Pic25Layout>(picture, file);
  return open_writing<Pic25Layout>(picture, file, 8, 25, 7, 0, false);
}

int pic_read_row(PictureFile* picture, uint32_t* row) { return read_row<Pic16Layout>(picture, row); }
int pic25_read_row(PictureFile* picture, uint32_t* row) { return read_row<Pic25Layout>(picture, row); }

// Colours are reduced before runs are formed, so runs join pixels that are equal after reduction.
// The result goes into the state's own row and the caller's stays unchanged.
int pic_write_row(PictureFile* picture, const uint32_t* row) {
  auto* s = state_of<PicState>(picture);
  if (s->failed) return 0;
  reducer_row(s->reducer, s->reduced.data(), row);
  return write_pixels(s, s->reduced.data(), picture->width);
}

int pic25_write_row(PictureFile* picture, const uint32_t* row) {
  auto* s = state_of<Pic25State>(picture);
  if (s->failed) return 0;
  return write_pixels(s, row, picture->width);
}

int pic_close(PictureFile* picture) { return close_picture<Pic16Layout>(picture); }
int pic25_close(PictureFile* picture) { return close_picture<Pic25Layout>(picture); }

}  // namespace picture

namespace picture {
const PictureHandler pic_handler = {"PIC", pic_probe, pic_open, pic_write_row, pic_read_row, pic_close};
const PictureHandler pic25_handler = {"", pic25_probe, pic25_open, pic25_write_row, pic25_read_row, pic25_close};
}  // namespace picture
