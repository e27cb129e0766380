// BMP pictures with 8 bits per pixel (a 256-entry palette) or 24 bits per pixel, behind
// bmp_handler ("BMP"). The file stores rows bottom row first (top row first when its
// height is negative); a 4,096-byte row cache moves whole blocks of rows with one seek and
// one read or write, so that rows can cross the interface top row first.
#pragma once
#include <cstdint>
#include <cstdio>

#include "picture/color_reducer.h"
#include "picture/picture.h"

namespace picture {

constexpr int kBmpCacheBytes = 4096;  // a stored row must fit in it
constexpr uint32_t kBmpPixelsPerMetre = 3937;  // 100 dots per inch

struct BmpState {
  FILE* file = nullptr;
  uint8_t cache[kBmpCacheBytes] = {};
  int cache_rows = 0;   // rows the cache holds: kBmpCacheBytes / stride
  int slot = 0;         // cache row of the next row; runs down from cache_rows - 1 to 0
  int block_top = 0;    // reading: the slot the current block began with
  size_t block_bytes = 0;  // reading: bytes the current block's read delivered
  uint32_t data_offset = 0;
  uint32_t palette_offset = 0;
  int stride = 0;
  int padding = 0;
  bool top_down = false;  // reading: a file with a negative height
  uint32_t palette[256] = {};
  int palette_used = 0;   // writing, 8 bits
  int unmatched = 0;      // writing, 8 bits: pixels that found no palette entry
  int rows_done = 0;
  ColorReducer* reducer = nullptr;  // writing, 8 bits
  uint32_t* reduced = nullptr;      // the reducer's output row
  bool failed = false;    // writing: a seek or write went wrong
};

int bmp_probe(PictureFile* picture, FILE* file, const uint8_t* first_bytes);
int bmp_open(PictureFile* picture, FILE* file, int option);
int bmp_write_row(PictureFile* picture, const uint32_t* row);
int bmp_read_row(PictureFile* picture, uint32_t* row);
int bmp_close(PictureFile* picture);

// The headers from the start of the file into the state and the picture (size, subkind);
// false for anything this handler does not read.
bool bmp_read_header(PictureFile* picture, BmpState* state);
bool bmp_write_header(PictureFile* picture, BmpState* state);
// The palette index of a pixel word, appending it while entries are free; 0 when full.
int bmp_palette_index(BmpState* state, uint32_t pixel);
// The 1,024 bytes of the palette: entries in use as blue, green, red, 0; the rest zero.
void bmp_build_palette(const BmpState* state, uint8_t out[1024]);

bool bmp_read_le16(FILE* file, uint16_t* value);
bool bmp_read_le32(FILE* file, uint32_t* value);
bool bmp_write_le16(FILE* file, uint16_t value);
bool bmp_write_le32(FILE* file, uint32_t value);

}  // namespace picture
