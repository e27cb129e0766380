// Shared helpers of the picture library tests: a scratch folder, file bytes, and pictures
// as vectors of pixel words written and read through the row interface.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "tests/e2e/e2e_support.h"

namespace picture {
inline void PrintTo(const PictureFault& f, std::ostream* os) {
  *os << "{kind " << int(f.kind) << ", value " << f.value << ", limit " << f.limit << "}";
}
}  // namespace picture

namespace picture_test {

using namespace picture;

using Scratch = e2e::Scratch;

inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t u32le_at(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b.at(at)} | (uint32_t{b.at(at + 1)} << 8) | (uint32_t{b.at(at + 2)} << 16) |
         (uint32_t{b.at(at + 3)} << 24);
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // rows top to bottom
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  bool operator==(const Picture&) const = default;
};

// A picture whose every pixel differs from its neighbours (mask byte 0).
inline Picture varied_picture(int width, int height) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.pixels.push_back(make_pixel(uint8_t(x * 7 + y), uint8_t(y * 13 + x * 3), uint8_t(x ^ (y * 5))));
  return p;
}

inline Picture flat_picture(int width, int height, uint32_t pixel) {
  return Picture{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), pixel)};
}

// Writes a picture through picture_create; the result of picture_close.
inline int write_picture(const std::string& name, const Picture& p, int option) {
  PictureFile* f = picture_create(name.c_str(), p.width, p.height, option);
  if (!f) return -1;
  bool rows_ok = true;
  for (int y = 0; y < p.height; ++y) rows_ok = picture_write_row(f, &p.pixels[size_t(y) * size_t(p.width)]) && rows_ok;
  int closed = picture_close(f);
  return rows_ok ? closed : 0;
}

// Reads a whole picture through picture_open; false when it does not open or a row fails.
inline bool read_picture(const std::string& name, Picture& p, const PictureHandler** handler = nullptr,
                         int16_t* subkind = nullptr) {
  PictureFile* f = picture_open(name.c_str());
  if (!f) return false;
  if (handler) *handler = f->handler;
  if (subkind) *subkind = f->subkind;
  p = Picture{f->width, f->height, std::vector<uint32_t>(size_t(f->width) * size_t(f->height))};
  bool ok = true;
  for (int y = 0; y < p.height && ok; ++y) ok = picture_read_row(f, &p.pixels[size_t(y) * size_t(p.width)]) != 0;
  picture_close(f);
  return ok;
}

}  // namespace picture_test
