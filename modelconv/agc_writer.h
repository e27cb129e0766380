// The AGC geometry file: a 32-bit count of the packet bytes that follow, then the
// triangle packets. A packet is a header word (kind in the high byte, the word count n
// before the end word in the low byte, header included), n - 1 data words, the end word
// 0xBEEF and one zero word when n is even. All words are little-endian.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/dos/outfile.h"
#include "toolkit/vecmat.h"

namespace modelconv {

inline constexpr uint16_t AGC_FLAT = 0x20;    // c V, c V, c V
inline constexpr uint16_t AGC_SMOOTH = 0x21;  // c V N, c V N, c V N (vertex normals)
inline constexpr uint16_t AGC_FACET = 0x22;   // V, V, c, V, N (face normal)
inline constexpr int16_t AGC_FLAT_LIMIT = 253;    // 1 + 21 triangles of 12 words
inline constexpr int16_t AGC_SMOOTH_LIMIT = 253;  // 1 + 12 triangles of 21 words
inline constexpr int16_t AGC_FACET_LIMIT = 248;   // 1 + 19 triangles of 13 words
inline constexpr uint16_t AGC_END_WORD = 0xBEEF;

struct AgcWriter {
  dos::OutputFile file;
  uint32_t bytes = 0;        // packet bytes written so far
  uint16_t buffer[256] = {}; // the open packet; word 0 is its header word
  int16_t count = 0;         // words in the buffer, header included (0: no open packet)
  int16_t limit = 0;         // word limit of the open packet
  bool debug = false;        // trace every vertex on the standard error
};

// Starts the file with the 4-byte placeholder; false when it cannot be created.
bool agc_open(AgcWriter& w, std::string_view name);

// Opens a packet of this kind, unless the open packet already has it (it then goes on
// with its own limit).
void agc_begin_packet(AgcWriter& w, uint16_t kind, int16_t limit);

// Appends a word; a full packet is written first and a new one of the same header opened.
void agc_put_word(AgcWriter& w, uint16_t word);
void agc_put_color(AgcWriter& w, uint16_t word);

// The three words of a point (y, z, x): each coordinate truncated toward zero, low 16 bits.
void agc_vertex_words(const Vector& point, uint16_t out[3]);
void agc_put_vertex(AgcWriter& w, const Vector& point);

// The three words of a normal: the vector normalised, times 32767, then as a vertex.
void agc_normal_words(const Vector& normal, uint16_t out[3]);
void agc_put_normal(AgcWriter& w, const Vector& normal);

// Writes the open packet (nothing when none is open).
void agc_flush(AgcWriter& w);

// Writes the last packet and the count, and puts the file in place. False on any
// write or close error (no file is left then).
bool agc_close(AgcWriter& w);

}  // namespace modelconv
