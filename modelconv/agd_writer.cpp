#include "modelconv/agd_writer.h"

#include <cstring>
#include <vector>

#include "platform/dos/bytes.h"

namespace modelconv {
namespace {

void put_vec3(std::vector<uint8_t>& b, const Vector& v) {
  put_float_le(b, v.x);
  put_float_le(b, v.y);
  put_float_le(b, v.z);
}

std::vector<uint8_t> info_bytes(const AgdInfoHeader& info) {
  std::vector<uint8_t> b;
  b.push_back(0);
  b.push_back(1);
  dos::put_u16le(b, info.records);
  b.insert(b.end(), info.name, info.name + 16);
  put_vec3(b, info.scale);
  put_vec3(b, info.box_max);
  put_vec3(b, info.box_min);
  dos::put_u32le(b, 64);
  dos::put_u32le(b, 96);
  return b;
}

std::vector<uint8_t> record_bytes(const AgdDirRecord& r) {
  std::vector<uint8_t> b = {2, 1, 1, 0};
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
  return b;
}

void write_bytes(AgdWriter& w, const std::vector<uint8_t>& b) { w.file.write(b.data(), b.size()); }

}  // namespace

bool agd_open(AgdWriter& w, std::string_view name) {
  w.header = agd_file_header();
  w.info = AgdInfoHeader{};
  w.next_record = 0;
  return w.file.open(name);
}

void agd_write_header(AgdWriter& w, const std::string& object_name, uint16_t records) {
  w.header.size = 0;
  w.info = AgdInfoHeader{};
  w.info.records = records;
  std::memcpy(w.info.name, object_name.data(),
              object_name.size() < AGD_NAME_MAX ? object_name.size() : AGD_NAME_MAX);
  auto head = agd_header_bytes(w.header);
  w.file.write(head.data(), head.size());
  write_bytes(w, info_bytes(w.info));
  w.next_record = AGD_HEADER_SIZE + AGD_INFO_SIZE;
  const std::vector<uint8_t> empty(AGD_RECORD_SIZE, 0);
  for (int i = 0; i < records; ++i) write_bytes(w, empty);
}

void agd_put_record(AgdWriter& w, const AgdDirRecord& record) {
  const long here = w.file.tell();
  w.file.seek(w.next_record);
  write_bytes(w, record_bytes(record));
  w.next_record = w.file.tell();
  w.file.seek(here);
}

void agd_finish_header(AgdWriter& w, const Vector& scale, const Vector& box_max,
                       const Vector& box_min) {
  const long end = w.file.tell();
  w.header.size = static_cast<uint32_t>(end - AGD_HEADER_SIZE);
  w.info.scale = scale;
  w.info.box_max = box_max;
  w.info.box_min = box_min;
  w.file.seek(0);
  auto head = agd_header_bytes(w.header);
  w.file.write(head.data(), head.size());
  write_bytes(w, info_bytes(w.info));
  w.file.seek(end);
}

bool agd_close(AgdWriter& w) { return w.file.commit(); }

uint32_t agd_pad8(AgdWriter& w, uint32_t length) {
  static const uint8_t zeros[8] = {};
  if (length % 8) {
    const uint32_t pad = 8 - length % 8;
    w.file.write(zeros, pad);
    length += pad;
  }
  return length;
}

void agd_put_vector(AgdWriter& w, const Vector& v) {
  std::vector<uint8_t> b;
  put_vec3(b, v);
  write_bytes(w, b);
}

uint32_t agd_offset(const AgdWriter& w) {
  return static_cast<uint32_t>(w.file.tell() - AGD_HEADER_SIZE);
}

}  // namespace modelconv
