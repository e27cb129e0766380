/*
 * Streams an AGD file through a memory buffer and completes its front part at the end.
 * agd_write_header emits provisional headers and a zeroed directory, sections are then appended
 * while their records collect in memory, and agd_finish_header seeks back to overwrite the front
 * with the final values. It must run after the last section and before agd_close. The position
 * counts buffered bytes too, so offsets hold before the data reaches the file.
 */
#include "modelconv/agd_writer.h"

#include <bit>
#include <cstring>
#include <vector>

#include "platform/dos/bytes.h"

namespace modelconv {
namespace {

constexpr size_t FLUSH_SIZE = 1 << 16;

void put_vec3(std::vector<uint8_t>& b, const Vector& v) {
  put_float_le(b, v.x);
  put_float_le(b, v.y);
  put_float_le(b, v.z);
}

// Must come to exactly AGD_INFO_SIZE: 4 bytes, 16 of name, three vectors of 12 and two 32-bit
// words make 64.
std::vector<uint8_t> info_bytes(const AgdInfoHeader& info) {
  std::vector<uint8_t> b;
  b.push_back(0);
  b.push_back(1);
  dos::put_u16le(b, info.records);
  for (char c : info.name) b.push_back(static_cast<uint8_t>(c));
  put_vec3(b, info.scale);
  put_vec3(b, info.box_max);
  put_vec3(b, info.box_min);
  dos::put_u32le(b, 64);
  dos::put_u32le(b, 96);
  return b;
}

// Also 64 bytes: 4, two vectors of 12 and nine 32-bit words. The zeroed directory is sized by
// this.
void put_record(std::vector<uint8_t>& b, const AgdDirRecord& r) {
  const uint8_t kind[4] = {2, 1, 1, 0};
  b.insert(b.end(), kind, kind + 4);
  put_vec3(b, r.max);
  put_vec3(b, r.min);
  dos::put_u32le(b, 135);
  dos::put_u32le(b, r.triangles);
  dos::put_u32le(b, r.vertex_offset);
  dos::put_u32le(b, r.vertex_normal_offset);
  dos::put_u32le(b, r.face_normal_offset);
  dos::put_u32le(b, 0);
  dos::put_u32le(b, 0);
  dos::put_u32le(b, r.color_offset);
  dos::put_u32le(b, 0);
}

void flush_pending(AgdWriter& w) {
  w.file.write(w.pending.data(), w.pending.size());
  w.pending.clear();
}

void emit(AgdWriter& w, const uint8_t* data, size_t n) {
  w.pending.insert(w.pending.end(), data, data + n);
  w.position += static_cast<uint32_t>(n);
  // The buffer may pass the threshold by the last piece, as pieces are never split.
  if (w.pending.size() >= FLUSH_SIZE) flush_pending(w);
}

void emit(AgdWriter& w, const std::vector<uint8_t>& b) { emit(w, b.data(), b.size()); }

}  // namespace

bool agd_open(AgdWriter& w, std::string_view name) {
  w.header = agd_file_header();
  w.info = AgdInfoHeader{};
  w.pending.clear();
  w.position = 0;
  w.records.clear();
  return w.file.open(name);
}

void agd_write_header(AgdWriter& w, const std::string& object_name, uint16_t records) {
  w.header.size = 0;
  w.info = AgdInfoHeader{};
  w.info.records = records;
  // At most 15 of the 16 zeroed bytes are filled, so a NUL always remains.
  std::memcpy(w.info.name, object_name.data(),
              object_name.size() < AGD_NAME_MAX ? object_name.size() : AGD_NAME_MAX);
  auto head = agd_header_bytes(w.header);
  emit(w, head.data(), head.size());
  emit(w, info_bytes(w.info));
  // Three records reserve 192 bytes, so the first section starts at byte 320, offset 256.
  emit(w, std::vector<uint8_t>(static_cast<size_t>(records) * AGD_RECORD_SIZE, 0));
}

void agd_put_record(AgdWriter& w, const AgdDirRecord& record) {
  // Only the slots the header made room for exist.
  if (w.records.size() < w.info.records) w.records.push_back(record);
}

void agd_finish_header(AgdWriter& w, const Vector& scale, const Vector& box_max,
                       const Vector& box_min) {
  // Buffered bytes belong at the current end of the file; written after the seek they would land
  // on the headers.
  flush_pending(w);
  w.header.size = w.position - AGD_HEADER_SIZE;
  w.info.scale = scale;
  w.info.box_max = box_max;
  w.info.box_min = box_min;
  auto head = agd_header_bytes(w.header);
  std::vector<uint8_t> front(head.begin(), head.end());
  const std::vector<uint8_t> info = info_bytes(w.info);
  front.insert(front.end(), info.begin(), info.end());
  // agd_put_record keeps no more records than announced, so this front part cannot run into the
  // sections.
  for (const AgdDirRecord& r : w.records) put_record(front, r);
  w.file.seek(0);
  w.file.write(front.data(), front.size());
  // Back to the end, so that anything written later is appended.
  w.file.seek(static_cast<long>(w.position));
}

bool agd_close(AgdWriter& w) {
  flush_pending(w);
  return w.file.commit();
}

uint32_t agd_pad8(AgdWriter& w, uint32_t length) {
  static const uint8_t zeros[8] = {};
  // A length of 36 gets 4 zero bytes and returns 40; 72 stays as it is.
  if (length % 8) {
    const uint32_t pad = 8 - length % 8;
    emit(w, zeros, pad);
    length += pad;
  }
  return length;
}

void agd_put_vector(AgdWriter& w, const Vector& v) {
  uint8_t b[12];
  const double c[3] = {v.x, v.y, v.z};
  for (int k = 0; k < 3; ++k) {
    const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(c[k]));
    for (int i = 0; i < 4; ++i) b[4 * k + i] = static_cast<uint8_t>(bits >> (8 * i));
  }
  emit(w, b, sizeof b);
}

void agd_put_u16(AgdWriter& w, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  emit(w, b, 2);
}

// Sections lie behind the info header, so their offsets are never 0 and 0 can mean absent.
uint32_t agd_offset(const AgdWriter& w) { return w.position - AGD_HEADER_SIZE; }

}  // namespace modelconv
