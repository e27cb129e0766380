// The preview on the board (-kx3d, -kx3d-pa, -kx3d-pe): the model viewer is made
// resident in board memory (PORLENT.BIN is downloaded and booted when its identifier is
// not at 0x8000), the placed objects go to board memory as AGC packets collected in a
// host buffer, then the mode word, the box, the palette and the viewer's start. No file
// is written. Every board failure ends the run with its message and exit code 1.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modelconv/agc_conv.h"
#include "modelconv/palette.h"
#include "modelconv/run_context.h"
#include "toolkit/objread.h"
#include "toolkit/vecmat.h"

namespace modelconv {

inline constexpr uint32_t AGC_BUF_SIZE = 0x5000;
inline constexpr uint32_t VIEWER_PIECE = 8192;  // bytes per download write
inline constexpr int16_t AGC_BUF_PACKET_WORDS = 247;  // data words that close a packet
inline constexpr uint32_t AGC_BUF_ROOM = 512;   // a packet is at most 508 bytes

// The host packet buffer.
struct AgcBuffer {
  std::vector<uint8_t> buffer;
  uint32_t capacity = 0;
  uint32_t used = 0;        // bytes of complete packets
  uint32_t header_pos = 0;  // the open packet's header word
  uint32_t write_pos = 0;   // where the next word goes
  int16_t count = 0;        // data words of the open packet
};

// The preview's state, one per run: the device, the board address for the next packet
// bytes, the packet bytes sent, the host buffer and the polygon scratch.
struct PreviewState {
  int handle = -1;
  bool open = false;
  uint32_t next_address = 0;
  uint32_t total = 0;
  AgcBuffer agc;
  PolyScratch scratch;
};
PreviewState& preview_state();

// The whole preview; returns once the viewer is started.
void preview_kx3d(const TarvockRun& run);

// Opens "KXPIO$" (unless open) and halts the board.
void preview_open_board();
// 1 when the viewer's identifier lies at 0x8000. A read the board does not answer in
// full ends the run like any other board transfer that fails.
int viewer_is_resident();
// The file in the current folder, else beside the program; empty when neither exists.
std::string find_beside_program(const std::string& program_path, const std::string& name);
// Copies a program file into board memory at the address in 8 KB pieces and boots it.
void download_prog(uint32_t address, const std::string& path);

void agc_buf_alloc(uint32_t size);
void agc_buf_reset();
void agc_buf_begin_packet(uint16_t header);
void agc_buf_put_word(uint16_t word);
void agc_buf_end_packet();
int agc_buf_packet_full();
int agc_buf_nearly_full();
void agc_buf_flush();

// Triangle counts.
int32_t preview_placement(const ColorTable& colors, const toolkit::Placement& placement,
                          const Matrix& scale_matrix);
int32_t preview_object(const ColorTable& colors, const toolkit::SufObject& object,
                       const Matrix& W, const Matrix& WIT, int flag);
int32_t preview_group(const ColorTable& colors, const toolkit::SufObject& object,
                      const Matrix& W, const Matrix& WIT, int flag, int attribute_index,
                      int kind);
int32_t conv_poly_to_agc(const toolkit::Poly& poly, const Matrix& W, const Matrix& WIT,
                         int flag, uint16_t packet_kind, uint16_t colour);

// The triangles of an m-point polygon in strip order, as vertex index triples (a, b, d).
std::vector<std::array<int, 3>> strip_triangles(int m);

}  // namespace modelconv
