// YUV to RGB: colour-difference tables indexed by the 8-bit two's complement of d.
#include "codec/colour.h"

namespace vrl {
namespace {

int16_t vr[256], ug[256], vg[256], ub[256];  // k = 359, 88, 182, 454
bool built = false;

int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// floor((k d + 128) / 256): the integer nearest k d / 256, halves up.
int16_t entry(int k, int d) { return static_cast<int16_t>((k * d + 128) >> 8); }

}  // namespace

void yuvinit() {
  for (int i = 0; i < 256; ++i) {
    int d = i < 128 ? i : i - 256;
    vr[i] = entry(359, d);
    ug[i] = entry(88, d);
    vg[i] = entry(182, d);
    ub[i] = entry(454, d);
  }
  built = true;
}

bool yuv_tables_built() { return built; }

Rgb yuv_to_rgb(int y, int u, int v) {
  y = clamp255(y);
  int du = (clamp255(u) - 128) & 255;
  int dv = (clamp255(v) - 128) & 255;
  int r = y + vr[dv];
  int g = y - ug[du] - vg[dv];
  int b = y + ub[du];
  return {static_cast<int16_t>(clamp255(r)), static_cast<int16_t>(clamp255(g)), static_cast<int16_t>(clamp255(b))};
}

}  // namespace vrl
