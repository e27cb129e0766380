// Feeds arbitrary bytes to the bitmap class's BMP reader, then reads every pixel of a
// bitmap it accepts. Refusing the file with its reason (TXDib) is a defined outcome.
#include <cstdint>
#include <cstdlib>

#include "platform/owl/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    owl::TDib dib(data, size);
    if (dib.SizeImage() != dib.Stride() * static_cast<size_t>(dib.Height())) std::abort();
    unsigned sum = 0;
    for (int y = 0; y < dib.Height(); ++y)
      for (int x = 0; x < dib.Width(); ++x) sum += dib.PixelColor(x, y).rgbGreen;
    (void)sum;
  } catch (const owl::TXDib&) {
  }
  return 0;
}
