// Decoder of X68000 PIC pictures with 15-bit colour: a bit stream of run lengths,
// colours (new, or from a 128-entry cache ordered by use) and chains that carry a
// colour change down from row to row. Rows come out one at a time, top row first;
// between rows only the run in progress and the chains that reach the next row are kept.
#pragma once
#include <cstdint>
#include <cstdio>
#include <list>
#include <vector>

#include "picture/picture.h"

namespace picture {

// The handler operations of x68pic_handler (read only).
int x68pic_probe(PictureFile* picture, FILE* file, const uint8_t* first_bytes);
int x68pic_open(PictureFile* picture, FILE* file, int option);
int x68pic_write_row(PictureFile* picture, const uint32_t* row);
int x68pic_read_row(PictureFile* picture, uint32_t* row);
int x68pic_close(PictureFile* picture);

// One chain: its column in the next row, the pixel word it carries and its steps
// (column offsets -2..+2), ended by kX68ChainEnd.
struct X68Chain {
  int16_t x = 0;
  uint32_t colour = 0;
  int16_t index = 0;            // the next step to use
  std::vector<int8_t> steps;
};

constexpr int8_t kX68ChainEnd = 16;
constexpr int kX68MaxSteps = 1023;   // steps kept of a chain; further steps are read and dropped
constexpr size_t kX68Buffer = 4096;

struct X68State {
  FILE* file = nullptr;
  uint8_t buffer[kX68Buffer] = {};
  uint8_t byte = 0;           // the current byte
  uint32_t bytes_left = 0;    // in the buffer after the current byte
  uint32_t next = 0;          // position of the next byte in the buffer
  int bits_left = 0;          // in the current byte
  // Past the end of the file the reader delivers zero bytes; bits taken from them
  // starve the decoder, and the rows that need them fail.
  bool at_end = false;        // the current byte lies past the end of the file
  bool starved = false;
  bool corrupt = false;       // a length that does not fit 32 bits
  uint32_t colour = 0;        // the current colour as a pixel word
  std::list<X68Chain> chains; // chains for the next row to be decoded, sorted by x
  uint32_t run_left = 0;
  struct CacheEntry {
    uint16_t colour;
    uint8_t prev, next;
  } cache[128] = {};
  uint8_t head = 0;

  bool failed() const { return starved || corrupt; }
};

// Starts the bit reader at the file's current position.
void x68pic_start(X68State& s, FILE* file);
// Moves to the next byte, reading the next block when the buffer is used up.
void x68pic_fill_buffer(X68State& s);
// The next n bits (1..32), most significant first.
uint32_t x68pic_read_bits(X68State& s, int n);
void x68pic_init_cache(X68State& s);
// A new colour takes the least recently used cache entry; results are 16-bit colour words.
uint16_t x68pic_new_color(X68State& s, uint16_t c);
uint16_t x68pic_cached_color(X68State& s, int i);
uint32_t x68pic_read_length(X68State& s);
// A colour code as a 16-bit colour word.
uint16_t x68pic_read_color(X68State& s);
// A chain's steps up to the end code, with the end value after them.
X68Chain x68pic_read_chain(X68State& s);
// "PIC", the comment up to 0x1A, bytes up to 0x00, then 0, 15, width and height; false
// when anything does not match.
bool x68pic_read_header(X68State& s, uint16_t& width, uint16_t& height);
uint32_t x68pic_color_to_pixel(uint16_t colour);
// Decodes the next row of width pixels; false when its data is missing or broken (the
// row then holds black where no data was).
bool x68pic_decode_row(X68State& s, uint32_t* row, int width);

}  // namespace picture
