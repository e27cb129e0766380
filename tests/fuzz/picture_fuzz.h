// Shared scaffold of the picture reader fuzz targets: writes the input as a picture file
// (and its side file) in the scratch folder, opens it through the handler table (a
// refusal must give its reason) and reads every row into a buffer with guard words on
// both sides, which must stay untouched.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace picture_fuzz {

// A file of the scratch folder, by its absolute path.
inline std::string path(const char* name) { return fuzz_scratch::file("picture", name); }

inline void write_file(const char* name, const uint8_t* data, size_t size) {
  FILE* fp = std::fopen(path(name).c_str(), "wb");
  if (!fp) std::abort();
  if (size && std::fwrite(data, 1, size, fp) != size) std::abort();
  std::fclose(fp);
}

// Opens the picture and reads its rows; pictures of more than 256K pixels read their
// first 8 rows only, so that one input stays quick.
inline void read_all(const char* name, const picture::PictureHandler* expected = nullptr) {
  picture::PictureFault why;
  picture::PictureFile* p = picture::picture_open(path(name).c_str(), &why);
  if (!p) {
    if (why.kind == picture::FaultKind::None) std::abort();  // every refusal says why
    return;
  }
  if (why.kind != picture::FaultKind::None) std::abort();
  if (p->width < 1 || p->height < 1 || (expected && p->handler != expected)) std::abort();
  constexpr uint32_t kGuard = 0xA5A5A5A5;
  constexpr size_t kPad = 8;
  std::vector<uint32_t> row(static_cast<size_t>(p->width) + 2 * kPad, kGuard);
  long rows = int64_t{p->width} * p->height > (1 << 18) ? 8 : p->height;
  bool failed = false;
  for (long y = 0; y < rows && y < p->height; ++y) {
    int ok = picture::picture_read_row(p, row.data() + kPad);
    if (failed && ok) std::abort();  // once the data has ended, no later row succeeds
    failed = !ok;
    for (size_t i = 0; i < kPad; ++i)
      if (row[i] != kGuard || row[row.size() - 1 - i] != kGuard) std::abort();
  }
  picture::picture_close(p);
}

}  // namespace picture_fuzz
