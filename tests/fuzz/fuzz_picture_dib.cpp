// load_picture_dib over arbitrary bytes: the handler table, the rows read straight into
// the bitmap for raw RGB and PPM, and the row interface for the rest. The first byte picks
// the name: 0 mod 3 a PPM picture, 1 a raw RGB picture whose side file is the bytes up to
// the first line feed, 2 a name the handlers judge by content alone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "picture/load_dib.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

void write_file(const std::string& path, const uint8_t* data, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (n) std::fwrite(data, 1, n, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string name;
  switch (data[0] % 3) {
    case 0:
      name = fuzz_scratch::file("picture_dib", "input.ppm");
      write_file(name, data + 1, size - 1);
      break;
    case 1: {
      const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + 1, '\n', size - 1));
      size_t side = end ? static_cast<size_t>(end - data) : size;
      write_file(fuzz_scratch::file("picture_dib", "input.IPR"), data + 1, side - 1);
      size_t rest = side < size ? size - side - 1 : 0;
      name = fuzz_scratch::file("picture_dib", "input.rgb");
      write_file(name, data + size - rest, rest);
      break;
    }
    default:
      name = fuzz_scratch::file("picture_dib", "input.dat");
      write_file(name, data + 1, size - 1);
      break;
  }
  picture::LoadReport report;
  std::unique_ptr<owl::TDib> dib(picture::load_picture_dib(name.c_str(), report));
  if (dib && (dib->BitsPixel() != 24 || dib->SizeImage() != dib->Stride() * size_t(dib->Height()))) std::abort();
  if (!dib && report.fault.kind == picture::FaultKind::None) std::abort();  // every refusal says why
  return 0;
}
