// Raw RGB pictures with their IPR side file, and PPM "P6" pictures: 3 bytes per pixel
// (red, green, blue), rows top to bottom, behind rgbppm_handler ("RGB|PPM"). The file
// name's extension tells the two apart.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "picture/picture.h"

namespace picture {

int rgbppm_probe(PictureFile* picture, FILE* file, const uint8_t* first_bytes);
int rgbppm_open(PictureFile* picture, FILE* file, int option);
int rgbppm_write_row(PictureFile* picture, const uint32_t* row);
int rgbppm_read_row(PictureFile* picture, uint32_t* row);
int rgbppm_close(PictureFile* picture);

constexpr size_t kRgbPpmBuffer = 4096;  // a row must fit in it

struct RgbPpmState {
  FILE* file = nullptr;
  uint8_t buffer[kRgbPpmBuffer] = {};
  size_t pos = 0;
  size_t valid = 0;  // bytes of the buffer that hold file data (reading)
  bool failed = false;
  // Reading: the maximum sample value (255 for raw RGB), the bytes of a sample (2 above
  // a maximum of 255, most significant first) and, for one-byte samples, each byte's
  // value scaled to 0..255.
  uint32_t max_value = 255;
  size_t sample_bytes = 1;
  uint8_t scaled[256] = {};
  // Reading: the bytes of one row in the file.
  size_t row_bytes(const PictureFile* picture) const { return static_cast<size_t>(picture->width) * 3 * sample_bytes; }
};

// A sample 0..max_value scaled to 0..255, the nearest value (halves up); larger
// samples give 255.
constexpr uint8_t ppm_scale(uint32_t sample, uint32_t max_value) {
  return sample >= max_value ? 255 : static_cast<uint8_t>((2 * sample * 255 + max_value) / (2 * max_value));
}

// White space of a PPM header: the bytes 9 to 13 and 32.
constexpr bool is_ppm_space(uint8_t b) { return (b >= 9 && b <= 13) || b == 32; }

// Whether the name ends in "." and the three letters `ext` (any case).
bool has_extension(const char* name, const char* ext);

// Red, green and blue bytes as a pixel word with mask 0.
inline uint32_t rgb_to_pixel(uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t{g} << 24) | (uint32_t{r} << 16) | (uint32_t{b} << 8);
}

// Advances pos past white space (bytes 9..13 and 32) and "#" comments, stopping at end.
void ppm_skip_space(const uint8_t* buffer, size_t end, size_t& pos);

// The IPR side file of a raw RGB picture: its name with the last three characters
// replaced by "IPR".
std::string rgb_side_file_name(const char* name);

}  // namespace picture
