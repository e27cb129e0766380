/*
 * Builds the 64-byte header that opens AGD and ACD files: a preset per format, then serialisation
 * field by field, independent of struct padding.
 */
#include "modelconv/agd_header.h"

#include <bit>
#include <cstring>

#include "platform/dos/bytes.h"

namespace modelconv {

AgdFileHeader agd_file_header() {
  AgdFileHeader h;
  // Four bytes, so the terminating NUL is copied too.
  std::memcpy(h.format, "AGD", 4);
  h.word50 = 4;
  h.word52 = 1;
  h.info_size = 64;
  return h;
}

AgdFileHeader acd_file_header() {
  AgdFileHeader h;
  std::memcpy(h.format, "ACD", 4);
  h.info_size = 40;
  return h;
}

std::array<uint8_t, AGD_HEADER_SIZE> agd_header_bytes(const AgdFileHeader& h) {
  // The text fields fill 40 bytes in front; the appended numbers add 4 + 4 + 8 + 4 + 4 = 24, which
  // makes 64.
  std::vector<uint8_t> b(40, 0);
  std::memcpy(b.data(), h.format, 4);
  std::memcpy(b.data() + 4, "20a", 4);
  std::memcpy(b.data() + 8, "tarvock", 7);
  dos::put_u32le(b, h.size);
  dos::put_u32le(b, 0);
  dos::put_u16le(b, h.word48);
  dos::put_u16le(b, h.word50);
  dos::put_u16le(b, h.word52);
  dos::put_u16le(b, h.word54);
  dos::put_u32le(b, h.long56);
  dos::put_u32le(b, h.info_size);
  std::array<uint8_t, AGD_HEADER_SIZE> out{};
  std::memcpy(out.data(), b.data(), AGD_HEADER_SIZE);
  return out;
}

void put_float_le(std::vector<uint8_t>& b, double value) {
  // IEEE conversion: values beyond the float range become infinities.
  dos::put_u32le(b, std::bit_cast<uint32_t>(static_cast<float>(value)));
}

}  // namespace modelconv
