/*
 * Shows a model on the board by turning its polygons into packets of 16-bit words and sending them
 * to consecutive board addresses. The driver handle, the packet buffer, the scratch arrays and the
 * next address all live in the one preview_state(), so the functions depend on call order: open
 * the board, allocate and reset the buffer, then begin, fill and end each packet. The buffer is
 * flushed only between packets. The geometry's length, the box and the palette follow once all
 * polygons are sent, and the start of playback comes last.
 */
#include "modelconv/preview.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "boardlink/memory_map.h"
#include "boardlink/pio.h"
#include "modelconv/agc_writer.h"
#include "modelconv/conv_common.h"
#include "modelconv/messages.h"
#include "modelconv/scale.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/services.h"
#include "platform/dos/textout.h"

namespace modelconv {
namespace {

using boardlink::pio_halt;
using boardlink::pio_read_memory;
using boardlink::pio_start;
using boardlink::pio_write_memory;

[[noreturn]] void board_failure(const char* message) {
  dos::print_text(stdout, message);
  dos::exit_program(1);
}

// The board transfers of the preview: a transfer or start the board did not take ends
// the run, so a model that never reached the board is not reported as shown.
void write_board(uint32_t address, uint32_t length, const void* data) {
  if (pio_write_memory(preview_state().handle, address, length, data) != 0)
    board_failure(msg::BOARD_WRITE_FAILED);
}
void halt_board() {
  if (pio_halt(preview_state().handle) != 0) board_failure(msg::BOARD_WRITE_FAILED);
}
void start_board(uint32_t entry) {
  if (pio_start(preview_state().handle, entry) != 0) board_failure(msg::BOARD_START_FAILED);
}

// The bytes are split by hand, low byte first, so the host's byte order does not matter: 0x1234
// goes out as 34 12.
void write_u16(uint32_t address, uint16_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  write_board(address, 2, b);
}
void write_u32(uint32_t address, uint32_t value) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
  write_board(address, 4, b);
}

// Both bytes must lie inside the buffer. Room is checked only between packets, so AGC_BUF_ROOM has
// to cover the largest packet.
void store_word(uint32_t position, uint16_t word) {
  AgcBuffer& a = preview_state().agc;
  a.buffer[position] = static_cast<uint8_t>(word);
  a.buffer[position + 1] = static_cast<uint8_t>(word >> 8);
}

// The six box words: minimum y, z, x, then maximum y, z, x, each fix16(value x scale).
void write_box(const Vector& max, const Vector& min, double scale) {
  const double values[6] = {min.y, min.z, min.x, max.y, max.z, max.x};
  uint8_t b[12];
  for (int i = 0; i < 6; ++i) {
    // fix16 multiplies by 32768 itself, so the plain scale is used here, while the scale matrix
    // for the geometry has that factor built in. An edge at 0.5 after scaling becomes 16384.
    const uint16_t w = static_cast<uint16_t>(fix16(values[i] * scale));
    b[2 * i] = static_cast<uint8_t>(w);
    b[2 * i + 1] = static_cast<uint8_t>(w >> 8);
  }
  write_board(boardlink::BOARD_VIEW_BOX_ADDR, sizeof b, b);
}

void write_palette(const ColorTable& colors) {
  uint8_t b[PALETTE_SIZE * 2];
  for (int i = 0; i < PALETTE_SIZE; ++i) {
    b[2 * i] = static_cast<uint8_t>(colors.color[i]);
    b[2 * i + 1] = static_cast<uint8_t>(colors.color[i] >> 8);
  }
  write_board(boardlink::BOARD_PALETTE_ADDR, sizeof b, b);
}

// unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches fclose.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

void put_words(const uint16_t (&w)[3]) {
  for (uint16_t v : w) agc_buf_put_word(v);
}

}  // namespace

// The state is created at the first call and lasts until the program ends, so the open handle and
// the buffer are shared by all callers.
PreviewState& preview_state() {
  static PreviewState state;
  return state;
}

void preview_open_board() {
  PreviewState& s = preview_state();
  if (!s.open) {
    s.handle = dos::handle_open("KXPIO$", dos::Access::ReadWrite);
    if (s.handle < 0) board_failure(msg::KXPIO_MISSING);
    s.open = true;
  }
  // The board is halted on every call, even when the handle was already open, before the preview
  // reads or writes its memory.
  halt_board();
}

int viewer_is_resident() {
  uint8_t id[32] = {};
  // A failed read ends the run; it is not taken to mean that the viewer is absent, which would
  // start a download.
  if (pio_read_memory(preview_state().handle, boardlink::BOARD_LOAD_ADDR, sizeof id, id) != 0)
    board_failure(msg::BOARD_WRITE_FAILED);
  const char* want = boardlink::BOARD_ID_VIEWER;
  // Only the length of the wanted id is compared, so whatever follows it on the board is ignored.
  // The id must fit into the 32 bytes read.
  return std::strncmp(reinterpret_cast<const char*>(id), want, std::strlen(want)) == 0 ? 1 : 0;
}

// Tries the name as given first, then the directory of the program, and returns an empty string
// when neither opens. The files are opened only as a test and closed at once.
std::string find_beside_program(const std::string& program_path, const std::string& name) {
  if (std::unique_ptr<FILE, FileCloser> f{dos::open_existing(name, "rb")}) return name;
  size_t cut = program_path.rfind('\\');
  if (cut == std::string::npos) cut = program_path.rfind('/');
  // The separator stays in the path: C:\BIN\TARVOCK.EXE gives C:\BIN\, to which the name is added.
  // Without a separator the bare name is tried again.
  std::string path = cut == std::string::npos ? std::string() : program_path.substr(0, cut + 1);
  path += name;
  if (std::unique_ptr<FILE, FileCloser> f{dos::open_existing(path, "rb")}) return path;
  return {};
}

void download_prog(uint32_t address, const std::string& path) {
  std::unique_ptr<FILE, FileCloser> file{dos::open_existing(path, "rb")};
  if (!file) {
    dos::print_msg(stdout, msg::VIEWER_CANNOT_OPEN, path.c_str());
    dos::exit_program(1);
  }
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[VIEWER_PIECE]);
  if (!buffer) board_failure(msg::NO_MEMORY_DOWNLOAD);
  // -1 stands for an unknown length, so a failed seek and a failed ftell end in the same message.
  long length = -1;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) length = std::ftell(file.get());
  if (length < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
    dos::print_msg(stdout, msg::VIEWER_CANNOT_OPEN, path.c_str());
    dos::exit_program(1);
  }
  uint64_t remaining = static_cast<uint64_t>(length);
  while (remaining > 0) {
    // The last piece may be shorter: a file of two and a half pieces takes three transfers.
    const uint32_t piece = remaining < VIEWER_PIECE ? static_cast<uint32_t>(remaining)
                                                    : VIEWER_PIECE;
    if (std::fread(buffer.get(), 1, piece, file.get()) != piece) {
      dos::print_msg(stdout, msg::VIEWER_CANNOT_OPEN, path.c_str());
      dos::exit_program(1);
    }
    write_board(address, piece, buffer.get());
    address += piece;
    remaining -= piece;
  }
  start_board(boardlink::BOARD_BOOT_ENTRY);
  // The loaded program runs for three seconds and is then halted again, so the preview's later
  // writes go to a stopped board.
  boardlink::pio_wait_seconds(3);
  halt_board();
}

void agc_buf_alloc(uint32_t size) {
  AgcBuffer& a = preview_state().agc;
  try {
    a.buffer.assign(size, 0);
  } catch (const std::bad_alloc&) {
    board_failure(msg::NO_MEMORY_AGC_BUF);
  }
  // Set only after the allocation has succeeded; agc_buf_nearly_full measures the free room
  // against it.
  a.capacity = size;
}

void agc_buf_reset() {
  AgcBuffer& a = preview_state().agc;
  a.used = 0;
  a.header_pos = 0;
  a.write_pos = 0;
  a.count = 0;
}

// Leaves the low byte of the header for the word count, which agc_buf_end_packet fills in. The
// caller passes the packet kind in the high byte.
void agc_buf_begin_packet(uint16_t header) {
  AgcBuffer& a = preview_state().agc;
  a.header_pos = a.write_pos;
  store_word(a.write_pos, header);
  a.write_pos += 2;
  a.count = 0;
}

void agc_buf_put_word(uint16_t word) {
  AgcBuffer& a = preview_state().agc;
  store_word(a.write_pos, word);
  a.write_pos += 2;
  ++a.count;
}

// Closes the packet and pads it to a multiple of four bytes. A facet triangle has 13 words; the
// end word makes 14, stored in the header, and with the header that is 30 bytes, so an uncounted
// zero word brings it to 32. The count is kept in one byte, so it must not pass 255 with the end
// word included.
void agc_buf_end_packet() {
  AgcBuffer& a = preview_state().agc;
  if (a.count == 0) {
    a.write_pos = a.header_pos;  // an empty packet leaves nothing behind
    return;
  }
  agc_buf_put_word(AGC_END_WORD);
  a.used += (static_cast<uint32_t>(a.count) + 1) * 2;
  a.buffer[a.header_pos] = static_cast<uint8_t>(a.count);
  if (a.count % 2 == 0) {
    store_word(a.write_pos, 0);
    a.write_pos += 2;
    a.used += 2;
  }
  a.header_pos = a.write_pos;
  a.count = 0;
}

// Asked before a triangle is added, so a packet can pass the limit by nearly one triangle. The
// largest has 21 words, so with the end word the limit may be at most 234 for the count to fit its
// byte.
int agc_buf_packet_full() { return preview_state().agc.count >= AGC_BUF_PACKET_WORDS ? 1 : 0; }

int agc_buf_nearly_full() {
  const AgcBuffer& a = preview_state().agc;
  return a.capacity - a.used < AGC_BUF_ROOM ? 1 : 0;
}

// Call this only with no packet open: used covers closed packets alone, and the reset would
// discard an open one. The address and the total advance by the same amount, so the geometry on
// the board has no gaps.
void agc_buf_flush() {
  PreviewState& s = preview_state();
  if (s.agc.used == 0) return;
  write_board(s.next_address, s.agc.used, s.agc.buffer.data());
  s.next_address += s.agc.used;
  s.total += s.agc.used;
  agc_buf_reset();
}

// Cuts a polygon of m >= 3 corners into m - 2 triangles, zigzagging inward from both ends of the
// corner list. Five corners give (4,0,3), (3,0,1) and then, for the odd one left, (3,1,2). Each
// triangle keeps the polygon's winding.
std::vector<std::array<int, 3>> strip_triangles(int m) {
  std::vector<std::array<int, 3>> t;
  const int h = m % 2 ? (m - 1) / 2 - 1 : m / 2 - 1;
  int lo = 0, hi = m - 1;
  while (lo < h) {
    t.push_back({hi, lo, hi - 1});
    t.push_back({hi - 1, lo, lo + 1});
    ++lo;
    --hi;
  }
  if (m % 2) t.push_back({hi, lo, hi - 1});
  return t;
}

int32_t conv_poly_to_agc(const toolkit::Poly& poly, const Matrix& W, const Matrix& WIT,
                         int flag, uint16_t packet_kind, uint16_t colour) {
  const int m = poly.pointnum;
  if (m < 3 || !poly.point) return 0;
  PolyScratch& scratch = preview_state().scratch;
  // Corner normals count only when the lowest bit of the kind is set and the array exists;
  // otherwise a smooth packet repeats the face normal F.
  const bool has_normals = (poly.kind & 1) && poly.normal;
  const Vector F = transform_poly(poly, W, WIT, scratch);
  // Taken after transform_poly has filled the scratch arrays, since an array that grows can move.
  const Vector* P = scratch.points.data();
  const Vector* N = scratch.normals.data();

  for (const std::array<int, 3>& tri : strip_triangles(m)) {
    // A mirrored placement (flag 0) reverses the winding, so the last two corners are swapped to
    // restore it: (4,0,3) becomes (4,3,0).
    const int v[3] = {tri[0], flag ? tri[1] : tri[2], flag ? tri[2] : tri[1]};
    // The packet is split before a triangle is begun, so no triangle spans two packets. The new
    // packet repeats the kind.
    if (agc_buf_packet_full()) {
      agc_buf_end_packet();
      if (agc_buf_nearly_full()) agc_buf_flush();
      agc_buf_begin_packet(static_cast<uint16_t>(packet_kind << 8));
    }
    uint16_t words[3];
    switch (packet_kind) {
      case AGC_FLAT:
        // Each corner takes a colour and a position, 12 words a triangle.
        for (int i : v) {
          agc_buf_put_word(colour);
          agc_vertex_words(P[i], words);
          put_words(words);
        }
        break;
      case AGC_SMOOTH:
        // Each corner takes a colour, a position and a normal, 21 words a triangle.
        for (int i : v) {
          agc_buf_put_word(colour);
          agc_vertex_words(P[i], words);
          put_words(words);
          agc_normal_words(has_normals ? N[i] : F, words);
          put_words(words);
        }
        break;
      default:
        // One colour and one normal serve the whole triangle, 13 words. The colour stands between
        // the second and third positions.
        agc_vertex_words(P[v[0]], words);
        put_words(words);
        agc_vertex_words(P[v[1]], words);
        put_words(words);
        agc_buf_put_word(colour);
        agc_vertex_words(P[v[2]], words);
        put_words(words);
        agc_normal_words(F, words);
        put_words(words);
        break;
    }
  }
  return m - 2;
}

int32_t preview_group(const ColorTable& colors, const toolkit::SufObject& object,
                      const Matrix& W, const Matrix& WIT, int flag, int attribute_index,
                      int kind) {
  const toolkit::Poly* first = nullptr;
  for (const toolkit::Poly* p = object.poly; p && !first; p = p->next)
    if (p->pointnum >= 3 && p->atrindex == attribute_index && p->kind == kind) first = p;
  // Leaves before a packet is begun and before the attribute of the first polygon is read.
  if (!first) return 0;
  const uint16_t c = color_index(colors, first->atr);
  // The first polygon found decides for the whole group. An unshaded attribute wins over the kind,
  // so its polygons go out without normals even when they carry some.
  const uint16_t packet_kind = is_unshaded(first->atr) ? AGC_FLAT
                               : (kind == 1 || kind == 3) ? AGC_SMOOTH
                                                          : AGC_FACET;
  agc_buf_begin_packet(static_cast<uint16_t>(packet_kind << 8));
  int32_t triangles = 0;
  for (const toolkit::Poly* p = first; p; p = p->next)
    if (p->pointnum >= 3 && p->atrindex == attribute_index && p->kind == kind)
      triangles += conv_poly_to_agc(*p, W, WIT, flag, packet_kind, c);
  agc_buf_end_packet();
  if (agc_buf_nearly_full()) agc_buf_flush();
  return triangles;
}

int32_t preview_object(const ColorTable& colors, const toolkit::SufObject& object,
                       const Matrix& W, const Matrix& WIT, int flag) {
  int32_t triangles = 0;
  // Each pass collects the polygons of one attribute and one kind, so a packet never mixes colours
  // or layouts. A polygon with an attribute index outside 0..atrnum-1 or a kind outside 0..3 is
  // not sent.
  for (int i = 0; i < object.atrnum; ++i)
    for (int k = 0; k < 4; ++k) triangles += preview_group(colors, object, W, WIT, flag, i, k);
  return triangles;
}

int32_t preview_placement(const ColorTable& colors, const toolkit::Placement& placement,
                          const Matrix& scale_matrix) {
  if (!placement.object) return 0;
  const WorldTransform t = world_transform(placement.mat, scale_matrix);
  return preview_object(colors, *placement.object, t.W, t.WIT, t.keeps);
}

void preview_kx3d(const TarvockRun& run) {
  const TarvockSettings& s = run.settings;
  // Without a model there is nothing to show: refused before the board is touched.
  if (run.inputs.palette_only) {
    dos::print_msg(stdout, msg::NO_PLACEMENT);
    dos::exit_program(1);
  }
  PreviewState& state = preview_state();
  preview_open_board();
  if (!viewer_is_resident()) {
    const std::string path = find_beside_program(run.inputs.program_path, msg::VIEWER_FILE);
    if (path.empty()) {
      dos::print_msg(stdout, msg::VIEWER_NOT_FOUND, msg::VIEWER_FILE);
      dos::exit_program(1);
    }
    download_prog(boardlink::BOARD_LOAD_ADDR, path);
  }
  write_u16(boardlink::BOARD_VIEW_MODE_ADDR, s.view_mode);
  write_u16(boardlink::BOARD_VIEW_MODE_ADDR + 2, 0);
  // The first four bytes of the geometry area hold its length, so the packets begin after them.
  state.next_address = boardlink::BOARD_GEOMETRY_ADDR + 4;
  state.total = 0;
  // The length stays 0 until all packets are sent. A run that ends early, for example on a full
  // palette, leaves no partial geometry announced.
  write_u32(boardlink::BOARD_GEOMETRY_ADDR, 0);
  agc_buf_alloc(AGC_BUF_SIZE);
  agc_buf_reset();

  // The table holds 512 slots and 512 palette words, so it is kept on the heap and not on the
  // stack.
  auto colors = std::make_unique<ColorTable>();
  make_color_table(*colors, palette_settings(s), run.inputs.atr_list);
  RunPlacements placements(run);
  const RunScale scale = run_scale(s, placements);
  Matrix scale_matrix;
  // Transformed points come out in units of 1/32768: with a scale of 0.5, one model unit becomes
  // 16384.
  mat_scale_uniform(scale_matrix, scale.scale * 32768.0);
  agc_buf_reset();

  int32_t total = 0;
  for (const toolkit::Placement* p : placements.list()) {
    const int32_t n = preview_placement(*colors, *p, scale_matrix);
    // p->object is never null here, because RunPlacements leaves out placements without an object.
    dos::print_msg(stdout, msg::PARTS_LINE, p->object->name, static_cast<int>(n));
    total += n;
  }
  dos::print_msg(stdout, msg::OBJ_LINE, run.inputs.object_name.c_str(), static_cast<int>(total));

  // Sends what is left in the buffer. This must come before the length is written, since the flush
  // adds to state.total.
  agc_buf_flush();
  write_u32(boardlink::BOARD_GEOMETRY_ADDR, state.total);
  write_box(scale.max, scale.min, scale.scale);
  write_palette(*colors);
  start_board(boardlink::BOARD_PLAY_ENTRY);
}

}  // namespace modelconv
