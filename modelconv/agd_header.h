// The 64-byte header shared by AGD and ACD files, and little-endian field helpers for
// the AGD family (IEEE single-precision floats).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace modelconv {

inline constexpr int AGD_HEADER_SIZE = 64;

struct AgdFileHeader {
  char format[4] = {};      // "AGD" or "ACD" and a NUL
  uint32_t size = 0;        // file size less 64
  uint16_t word48 = 0;      // 0
  uint16_t word50 = 0;      // 4 in AGD, 0 in ACD
  uint16_t word52 = 0;      // 1 in AGD, 0 in ACD
  uint16_t word54 = 1;      // 1
  uint32_t long56 = 0;      // 0
  uint32_t info_size = 0;   // size of the block after the header: 64 (AGD), 40 (ACD)
};

AgdFileHeader agd_file_header();  // an AGD header, size 0
AgdFileHeader acd_file_header();  // an ACD header, size 0

// The header's 64 bytes: format, version "20a", creator "tarvock", then the fields.
std::array<uint8_t, AGD_HEADER_SIZE> agd_header_bytes(const AgdFileHeader& h);

void put_float_le(std::vector<uint8_t>& b, double value);

}  // namespace modelconv
