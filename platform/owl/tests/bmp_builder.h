// Test helper: BMP file images built byte by byte, independently of the readers.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/bytes.h"

namespace bmp_test {

struct BmpLayout {
  int32_t width = 1;
  int32_t height = 1;            // negative: top-down
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t info_size = 40;
  uint32_t clr_used = 0;
  std::vector<uint32_t> palette;  // entries as 0x00RRGGBB, written blue, green, red, 0
  // Image rows top to bottom, without padding (bytes as stored: indices or blue, green, red).
  std::vector<std::vector<uint8_t>> rows;
  size_t drop_tail = 0;           // bytes cut from the end of the file
};

inline size_t stride_of(int32_t width, int bits) { return ((size_t(width) * bits + 31) / 32) * 4; }

inline std::vector<uint8_t> make_bmp(const BmpLayout& s) {
  std::vector<uint8_t> b;
  size_t stride = stride_of(s.width, s.bits);
  size_t rows = s.rows.size();
  uint32_t offset = 14 + s.info_size + 4 * uint32_t(s.palette.size());
  b.push_back('B');
  b.push_back('M');
  dos::put_u32le(b, uint32_t(offset + stride * rows));
  dos::put_u32le(b, 0);
  dos::put_u32le(b, offset);
  dos::put_u32le(b, s.info_size);
  dos::put_u32le(b, uint32_t(s.width));
  dos::put_u32le(b, uint32_t(s.height));
  dos::put_u16le(b, 1);
  dos::put_u16le(b, s.bits);
  dos::put_u32le(b, s.compression);
  dos::put_u32le(b, uint32_t(stride * rows));
  dos::put_u32le(b, 3937);
  dos::put_u32le(b, 3937);
  dos::put_u32le(b, s.clr_used);
  dos::put_u32le(b, 0);
  b.resize(14 + s.info_size, 0);
  for (uint32_t c : s.palette) {
    b.push_back(uint8_t(c));
    b.push_back(uint8_t(c >> 8));
    b.push_back(uint8_t(c >> 16));
    b.push_back(0);
  }
  for (size_t i = 0; i < rows; ++i) {
    const auto& r = s.rows[s.height < 0 ? i : rows - 1 - i];
    std::vector<uint8_t> padded(r);
    padded.resize(stride, 0);
    b.insert(b.end(), padded.begin(), padded.end());
  }
  b.resize(b.size() - s.drop_tail);
  return b;
}

// A 24-bit row of one colour.
inline std::vector<uint8_t> bgr_row(int width, uint8_t blue, uint8_t green, uint8_t red) {
  std::vector<uint8_t> r;
  for (int x = 0; x < width; ++x) {
    r.push_back(blue);
    r.push_back(green);
    r.push_back(red);
  }
  return r;
}

// A 24-bit layout whose pixel x of image row y (top to bottom) has the blue, green and
// red bytes bgr(x, y) returns, in that order.
template <typename Bgr>
BmpLayout bgr_layout(int width, int height, Bgr bgr) {
  BmpLayout s;
  s.width = width;
  s.height = height;
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t> r;
    for (int x = 0; x < width; ++x) {
      std::array<uint8_t, 3> p = bgr(x, y);
      r.insert(r.end(), p.begin(), p.end());
    }
    s.rows.push_back(r);
  }
  return s;
}

}  // namespace bmp_test
