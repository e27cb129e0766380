// Feeds arbitrary bytes to the BMP handler as a picture file: probe, open and every row,
// also those after a row that failed. Refusing the file (with its reason) or a row is a
// defined outcome.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "picture/bmp_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t first_bytes[32] = {};
  for (size_t i = 0; i < size && i < sizeof first_bytes; ++i) first_bytes[i] = data[i];
  if (size == 0) return 0;
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  picture::PictureFile picture;
  if (!picture::bmp_probe(&picture, file, first_bytes)) {
    std::fclose(file);
    return 0;
  }
  if (!picture::bmp_open(&picture, file, 0)) {
    if (picture.fault.kind == picture::FaultKind::None) std::abort();  // every refusal says why
    std::fclose(file);
    return 0;
  }
  if (!picture::picture_size_ok(picture.width, picture.height)) std::abort();
  std::vector<uint32_t> row(static_cast<size_t>(picture.width));
  for (int y = 0; y < picture.height; ++y) picture::bmp_read_row(&picture, row.data());
  picture::bmp_close(&picture);
  return 0;
}
