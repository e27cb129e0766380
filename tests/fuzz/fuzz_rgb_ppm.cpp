// The raw RGB and PPM reader over open and every row. An input whose first byte is odd
// is a raw RGB picture: the bytes up to the first line feed are its side file.
#include <cstring>

#include "tests/fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + 1, '\n', size - 1));
    size_t side = end ? static_cast<size_t>(end - data) : size;
    picture_fuzz::write_file("input.ipr", data + 1, side - 1);
    size_t rest = side < size ? size - side - 1 : 0;
    picture_fuzz::write_file("input.rgb", data + size - rest, rest);
    picture_fuzz::read_all("input.rgb");
  } else {
    picture_fuzz::write_file("input.ppm", data + 1, size - 1);
    picture_fuzz::read_all("input.ppm");
  }
  return 0;
}
