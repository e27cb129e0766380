// The 32-bit-pixel reader over open and every row; every input begins FF FF FF F0 so
// that this handler takes it.
#include <vector>

#include "tests/fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file = {0xFF, 0xFF, 0xFF, 0xF0};
  file.insert(file.end(), data, data + size);
  picture_fuzz::write_file("input.dat", file.data(), file.size());
  picture_fuzz::read_all("input.dat", &picture::fff0_handler);
  return 0;
}
