// RGB to YUV with the JFIF weights in 8-bit fixed point.
#include "codec/colour.h"

namespace vrl {
namespace {

// i times a weight, as 16-bit entries: R for Y, R for U, 128 (B for U and R for V),
// G for Y, G for U, G for V, B for Y, B for V. 150 x i wraps for i >= 219; the Y
// result is masked to 8 bits, which gives the exact value all the same.
int16_t ry[256], ru[256], rv128[256], gy[256], gu[256], gv[256], by[256], bv[256];

bool built = false;

int16_t store16(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

void rgbinit() {
  for (int i = 0; i < 256; ++i) {
    ry[i] = store16(77 * i);
    ru[i] = store16(43 * i);
    rv128[i] = store16(128 * i);
    gy[i] = store16(150 * i);
    gu[i] = store16(85 * i);
    gv[i] = store16(107 * i);
    by[i] = store16(29 * i);
    bv[i] = store16(21 * i);
  }
  built = true;
}

bool colour_tables_built() { return built; }

Yuv rgb_to_yuv(int r, int g, int b) {
  r = clamp255(r);
  g = clamp255(g);
  b = clamp255(b);
  int y = ((ry[r] + gy[g] + by[b]) >> 8) & 255;
  int u = (-ru[r] - gu[g] + rv128[b] + 32768) >> 8;
  int v = (rv128[r] - gv[g] - bv[b] + 32768) >> 8;
  return {static_cast<int16_t>(y), static_cast<int16_t>(clamp255(u)), static_cast<int16_t>(clamp255(v))};
}

}  // namespace vrl
