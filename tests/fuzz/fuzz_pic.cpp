// The PIC readers (both record layouts) over open and every row.
#include "tests/fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  picture_fuzz::write_file("input.pic", data, size);
  picture_fuzz::read_all("input.pic");
  return 0;
}
