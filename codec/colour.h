// One-pixel conversions between RGB and YUV (Y, Cb, Cr, 0..255 each) through
// multiplication tables built once by rgbinit() and yuvinit(); zero until then.
#pragma once
#include <cstdint>

namespace vrl {

void rgbinit();
// True once rgbinit() has built the RGB-to-YUV tables.
bool colour_tables_built();
void yuvinit();
// True once yuvinit() has built the YUV-to-RGB tables.
bool yuv_tables_built();

struct Yuv {
  int16_t y, u, v;
};
struct Rgb {
  int16_t r, g, b;
};

// Components outside 0..255 are clamped to it before the table look-ups.
Yuv rgb_to_yuv(int r, int g, int b);
Rgb yuv_to_rgb(int y, int u, int v);

}  // namespace vrl
