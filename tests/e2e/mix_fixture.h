// A small MIX movie writer for the tests: a header area with the frame index, then
// the frames' code back to back and the padding to a whole sector.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<uint8_t>;

inline void put_le(Bytes& b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The MIX image of the frames' code, in order; `fps` goes to byte 38.
inline Bytes mix_image(const std::vector<Bytes>& frames, uint8_t fps = 30) {
  constexpr size_t kSector = 2048;
  const size_t entries = frames.size() + 2;
  const size_t header_sectors = (52 + 4 * entries + kSector - 1) / kSector;
  size_t total = 0;
  for (const Bytes& f : frames) total += f.size();
  const size_t data_sectors = (total + kSector - 1) / kSector;
  const size_t pad = data_sectors * kSector - total;
  Bytes out((header_sectors + data_sectors) * kSector, 0);
  out[0] = 'M', out[1] = 'I', out[2] = 'X';
  out[37] = 15;
  out[38] = fps;
  put_le(out, 40, static_cast<uint32_t>(header_sectors), 4);
  put_le(out, 44, static_cast<uint32_t>(data_sectors), 4);
  size_t entry = 52, data = header_sectors * kSector;
  for (const Bytes& f : frames) {
    put_le(out, entry, static_cast<uint32_t>(f.size()), 2);
    out[entry + 2] = 3;
    entry += 4;
    std::copy(f.begin(), f.end(), out.begin() + static_cast<long>(data));
    data += f.size();
  }
  put_le(out, entry, static_cast<uint32_t>(pad), 2);
  out[entry + 2] = 4;
  out[entry + 6] = 5;
  return out;
}

inline std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace fixture
