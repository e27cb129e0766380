// The 32-bit-pixel picture format, read only, behind fff0_handler: a 1,024-byte header
// that begins FF FF FF F0 and holds the width and height as four hexadecimal digits at
// offsets 20 and 24, then pixels of 4 bytes (red, green, blue, mask), rows top to bottom.
#pragma once
#include <cstdint>
#include <cstdio>

#include "picture/picture.h"

namespace picture {

int fff0_probe(PictureFile* picture, FILE* file, const uint8_t* first_bytes);
int fff0_open(PictureFile* picture, FILE* file, int option);
int fff0_write_row(PictureFile* picture, const uint32_t* row);
int fff0_read_row(PictureFile* picture, uint32_t* row);
int fff0_close(PictureFile* picture);

constexpr size_t kFff0Header = 1024;
constexpr size_t kFff0BufferPixels = 4096;  // a row must fit in it

struct Fff0State {
  FILE* file = nullptr;
  uint8_t buffer[kFff0BufferPixels * 4] = {};
  size_t pos = 0;    // in pixels
  size_t valid = 0;  // bytes of the buffer that hold file data
  bool failed = false;
};

// Four characters to a number: digits their value, letters their place in the alphabet
// counted from 10, anything else 0; kept to 16 bits.
uint16_t fff0_read_hex4(const char* text);
// A pixel's bytes as a big-endian value (red in the top byte) to its pixel word.
inline uint32_t fff0_pixel(uint32_t value) {
  return ((value << 8) & 0xFF000000u) | ((value >> 8) & 0x00FF0000u) | (value & 0xFFFFu);
}

}  // namespace picture
