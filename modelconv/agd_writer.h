// The AGD geometry file: the 64-byte file header, the 64-byte info header, a directory of
// 64-byte records (one per attribute and polygon kind group), then each group's sections
// (vertices, vertex normals, face normals, colour), each padded to a multiple of 8 bytes.
// Offsets in the records count from byte 64; floats are IEEE single, little-endian.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modelconv/agd_header.h"
#include "platform/dos/outfile.h"
#include "toolkit/vecmat.h"

namespace modelconv {

inline constexpr int AGD_INFO_SIZE = 64;
inline constexpr int AGD_RECORD_SIZE = 64;
inline constexpr int AGD_NAME_MAX = 15;

struct AgdInfoHeader {
  uint16_t records = 0;
  char name[16] = {};   // object name, at most 15 characters
  Vector scale{};       // the scale, three times
  Vector box_max{};     // y, z, x times the scale
  Vector box_min{};
};

struct AgdDirRecord {
  Vector max{};         // the group's largest y, z, x over its transformed points
  Vector min{};
  uint32_t triangles = 0;
  uint32_t vertex_offset = 0;
  uint32_t vertex_normal_offset = 0;  // 0 when absent
  uint32_t face_normal_offset = 0;    // 0 when absent
  uint32_t color_offset = 0;
};

struct AgdWriter {
  dos::OutputFile file;
  AgdFileHeader header = agd_file_header();
  AgdInfoHeader info;
  std::vector<uint8_t> pending;          // bytes not yet handed to the file
  uint32_t position = 0;                 // bytes written so far, pending ones included
  std::vector<AgdDirRecord> records;     // directory entries, written when finished
};

bool agd_open(AgdWriter& w, std::string_view name);
// Writes both headers and room for records directory entries.
void agd_write_header(AgdWriter& w, const std::string& object_name, uint16_t records);
// Fills the next directory slot (the directory is written by agd_finish_header).
void agd_put_record(AgdWriter& w, const AgdDirRecord& record);
// Completes the headers: the size, the scale and the box (already in y, z, x order).
void agd_finish_header(AgdWriter& w, const Vector& scale, const Vector& box_max,
                       const Vector& box_min);
// Puts the file in place; false on any write or close error (no file is left then).
bool agd_close(AgdWriter& w);

// Pads a section of the given length with zero bytes to a multiple of 8; returns the
// padded length.
uint32_t agd_pad8(AgdWriter& w, uint32_t length);

// Appends three floats, or a 16-bit word.
void agd_put_vector(AgdWriter& w, const Vector& v);
void agd_put_u16(AgdWriter& w, uint16_t v);
// The current offset counted from the info header.
uint32_t agd_offset(const AgdWriter& w);

}  // namespace modelconv
