// The X68000 PIC decoder over open and every row; every input begins "PIC" so that
// the decoder, not an earlier handler, takes it.
#include <vector>

#include "tests/fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file = {'P', 'I', 'C'};
  file.insert(file.end(), data, data + size);
  picture_fuzz::write_file("input.x68", file.data(), file.size());
  picture_fuzz::read_all("input.x68", &picture::x68pic_handler);
  return 0;
}
