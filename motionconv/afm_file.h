// The AFM motion file: a 16-byte file header (magic, total length of the records,
// number of records) followed by one Afm8 frame record per frame. All numbers are
// little-endian and written field by field.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/dos/outfile.h"

namespace motionconv {

inline constexpr int AFM_FILE_HEADER_SIZE = 16;
inline constexpr int AFM_HEAD_SIZE = 16;         // head of a frame record
inline constexpr int AFM_BODY_FIXED_SIZE = 108;  // body without object entries
inline constexpr int AFM_OBJECT_SIZE = 56;       // one object entry

// The record buffer is one heap block of this size; it bounds the entries of a record.
inline constexpr int AFM_RECORD_BUFFER_SIZE = 31900;
inline constexpr int AFM_MAX_OBJECTS =
    (AFM_RECORD_BUFFER_SIZE - AFM_HEAD_SIZE - AFM_BODY_FIXED_SIZE) / AFM_OBJECT_SIZE;  // 567

struct AfmObject {
  int16_t id = 0;
  int16_t dummy1 = 0;
  int16_t objmat187[16] = {};
  int16_t nrmmat1015[9] = {};
  int16_t dummy2 = 0;
};

struct AfmHead {
  char magic[4] = {'A', 'F', 'M', 0};
  char version[4] = {'1', '0', 'A', 0};
  uint32_t size = 0;
  uint32_t offset = 0;
};

struct AfmCamera {
  int16_t pers = 0;
  int16_t zoom[3] = {};
  int16_t mat187[16] = {};
  int16_t mat1015[9] = {};
  int16_t offset = 0;
};

struct AfmLight {
  int16_t vec[3] = {};
  int16_t str = 0;
};

struct AfmBody {
  uint32_t time = 0;
  int16_t col[2] = {};
  int16_t bgview[6] = {};
  int16_t wclip[4] = {};
  int16_t wscale[4] = {};
  AfmCamera cam;
  AfmLight lig;
  uint32_t obj_num = 0;
  AfmObject obj[AFM_MAX_OBJECTS];
};

// One frame record (Afm8). Only obj[0 .. obj_num - 1] are part of the record.
struct Afm8 {
  AfmHead head;
  AfmBody body;
};

// Starts the named output; false when it cannot be created. Nothing appears under the
// name until the file is committed.
bool open_afm(dos::OutputFile& file, std::string_view name);

// Writes the 16 header bytes at the current position; false on a write error.
bool write_afm_header(dos::OutputFile& file, uint32_t total, uint32_t frames);

// Writes the head and the body's size bytes of the record; false on a write error.
bool write_afm_frame(dos::OutputFile& file, const Afm8& record);

// The bytes write_afm_frame writes: the head and head.size bytes of the body (the body
// is never read beyond its last possible entry).
std::vector<uint8_t> afm_frame_bytes(const Afm8& record);

// Prints the record as an initialiser of a record named afm_sample (debug dump).
// body.time is set to 3 first, as the converter always writes it.
void dump_afm_frame(FILE* out, Afm8& record);

}  // namespace motionconv
