#include "modelconv/palette.h"

#include <algorithm>

#include "modelconv/settings.h"
#include "platform/dos/files.h"

namespace modelconv {
namespace {

constexpr int32_t ONE = 32768;

int64_t component(const FixVector& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

// A colour times a light factor in 1/32768 units. The readers deliver any 32-bit colour
// and factor, and a light factor (amb + dif) reaches 33 bits, so the product of extreme
// values leaves the 64-bit range: it saturates there, and the colour is held at the
// 32-bit range afterwards (make_fix), like every other out-of-range fixed-point value.
int64_t lit_colour(int64_t colour, int64_t light) {
  int64_t product;
  if (__builtin_mul_overflow(colour, light, &product))
    product = (colour < 0) != (light < 0) ? INT64_MIN : INT64_MAX;
  return product / ONE;
}

FixVector make_fix(const int64_t c[3]) {
  // Colours beyond the 32-bit range only arise from out-of-range attribute values; hold
  // them at the range so the conversion stays defined.
  auto hold = [](int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  };
  return FixVector{hold(c[0]), hold(c[1]), hold(c[2])};
}

bool is_unshaded_atr(const toolkit::Atr* atr) {
  return atr->amb.x == ONE && atr->amb.y == ONE && atr->amb.z == ONE;
}

int palette_index(const ColorTable& t, int I, int C) { return (I << (9 - t.icm)) | C; }

// Stores a palette word; indices outside the palette (only possible with settings the
// defaults step refuses) are dropped.
void put_color(ColorTable& t, int I, int C, const FixVector& rgb) {
  if (I < 0 || C < 0) return;
  int index = palette_index(t, I, C);
  if (index < PALETTE_SIZE) t.color[index] = yuv_pack(rgb_to_yuv(rgb));
}

// Next lower column of the unshaded cells, skipping the columns whose low four bits are 0.
void next_unshaded_column(ColorTable& t) {
  t.inext = t.settings.imin;
  --t.cdown;
  if ((t.cdown & 15) == 0) --t.cdown;
}

int add_indexed(ColorTable& t, ColorSlot& s) {
  const PaletteSettings& p = t.settings;
  if (t.cdown > p.cmax) {
    t.cdown = p.cmin;
    ++t.inext;
  }
  if (t.inext > p.imax) return 0;
  s.I = t.inext;
  s.C = t.cdown;
  if (s.I < 0 || s.C < 0 || palette_index(t, s.I, s.C) >= PALETTE_SIZE) return 0;
  t.color[palette_index(t, s.I, s.C)] = yuv_pack(s.yuv);
  ++t.used;
  ++t.cdown;
  if (t.cdown > p.cmax) {
    t.cdown = p.cmin;
    ++t.inext;
  }
  return 1;
}

int add_unshaded(ColorTable& t, ColorSlot& s) {
  const PaletteSettings& p = t.settings;
  if (t.inext > p.imax) next_unshaded_column(t);
  if (t.cdown < p.cmin || t.cdown < t.cup) return 0;
  s.I = t.inext;
  s.C = t.cdown;
  if (s.I < 0 || s.C < 0 || palette_index(t, s.I, s.C) >= PALETTE_SIZE) return 0;
  t.color[palette_index(t, s.I, s.C)] = yuv_pack(s.yuv);
  ++t.used;
  ++t.inext;
  if (t.inext > p.imax) next_unshaded_column(t);
  return 1;
}

int add_shaded(ColorTable& t, ColorSlot& s) {
  const PaletteSettings& p = t.settings;
  if ((t.cup & 15) == 0) ++t.cup;
  if (t.cup > p.cmax || t.cup > t.cdown || (t.cup == t.cdown && t.inext > p.imin)) return 0;
  s.I = static_cast<int16_t>(1 << (t.icm - 1));
  s.C = t.cup;
  make_ramps(t);
  ++t.used;
  ++t.cup;
  if ((t.cup & 15) == 0) ++t.cup;
  return 1;
}

}  // namespace

PaletteCapacity palette_capacity(const PaletteSettings& p) {
  PaletteCapacity c;
  const int levels = p.imax >= p.imin ? p.imax - p.imin + 1 : 0;
  if (p.icm == 0) {
    const int indices = p.cmax >= p.cmin ? p.cmax - p.cmin + 1 : 0;
    c.cells = std::min(indices * levels, PALETTE_SIZE - 1);
    return c;
  }
  // Columns whose C has its low four bits 0 are never used.
  for (int C = p.cmin; C <= p.cmax; ++C)
    if ((C & 15) != 0) ++c.columns;
  c.column_cells = levels;
  c.cells = c.columns * levels;
  return c;
}

int color_table_init(ColorTable& table, const PaletteSettings& settings) {
  table.settings = settings;
  table.icm = settings.icm;
  table.limit = PALETTE_SIZE;
  table.used = 0;
  if (settings.icm != 0) {
    table.cup = settings.cmin;
    if ((table.cup & 15) == 0) ++table.cup;
    table.cdown = settings.cmax;
    if ((table.cdown & 15) == 0) --table.cdown;
  } else {
    table.cup = 0;
    table.cdown = settings.cmin;
  }
  table.inext = settings.imin;
  table.slot.fill(ColorSlot{});
  table.color.fill(0);
  table.color[0] = PALETTE_BLACK;
  return 1;
}

int color_table_add(ColorTable& table, const toolkit::Atr* atr) {
  for (int i = 0; i < table.used; ++i)
    if (dos::iequals(table.slot[i].atr->name, atr->name)) return 1;
  if (table.used >= table.limit) return 0;
  ColorSlot& s = table.slot[table.used];
  s = ColorSlot{};
  s.atr = atr;
  s.yuv = rgb_to_yuv(atr->col);
  int placed;
  if (table.icm == 0)
    placed = add_indexed(table, s);
  else if (is_unshaded_atr(atr))
    placed = add_unshaded(table, s);
  else
    placed = add_shaded(table, s);
  if (!placed) s = ColorSlot{};
  return placed;
}

uint16_t color_index(const ColorTable& table, const toolkit::Atr* atr) {
  if (!atr) return 0;
  for (int i = 0; i < table.used; ++i) {
    const ColorSlot& s = table.slot[i];
    if (dos::iequals(s.atr->name, atr->name))
      return static_cast<uint16_t>((s.I << (12 - table.icm)) | s.C);
  }
  return 0;
}

FixVector rgb_to_yuv(const FixVector& rgb) {
  const int64_t r = rgb.x, g = rgb.y, b = rgb.z;
  const int64_t offset = int64_t{16384} * 10000;
  const int64_t raw[3] = {
      2989 * r + 5869 * g + 1140 * b,
      -1685 * r - 3311 * g + 4996 * b + offset,
      4998 * r - 4184 * g - 812 * b + offset,
  };
  int32_t out[3];
  for (int k = 0; k < 3; ++k) {
    int64_t v = (raw[k] + 5000) / 10000;
    out[k] = static_cast<int32_t>(v < 0 ? 0 : v > ONE ? ONE : v);
  }
  return FixVector{out[0], out[1], out[2]};
}

uint16_t yuv_pack(const FixVector& yuv) {
  auto limit = [](int32_t v, int32_t top) { return v < 0 ? 0 : v > top ? top : v; };
  int32_t y = limit(yuv.x >> 7, 255);
  int32_t u = limit(yuv.y >> 11, 15);
  int32_t v = limit(yuv.z >> 11, 15);
  return static_cast<uint16_t>((y << 8) | (u << 4) | v);
}

void make_ramps(ColorTable& t) {
  ColorSlot& s = t.slot[t.used];
  const PaletteSettings& p = t.settings;
  const toolkit::Atr* atr = s.atr;
  const int C = s.C;
  const uint32_t wa = static_cast<uint16_t>(p.amb);
  const uint32_t wd = static_cast<uint16_t>(p.dif);
  const uint32_t ws = static_cast<uint16_t>(p.spc);

  int64_t full[3];
  for (int k = 0; k < 3; ++k)
    full[k] = lit_colour(component(atr->col, k), component(atr->amb, k) + component(atr->dif, k));

  // Lower ramp: ambient light up to full diffuse light.
  const int32_t ib = ramp_level(wa, t.icm);
  const int32_t it = ramp_level(wa + wd, t.icm);
  for (int32_t I = ib; I <= it; ++I) {
    if (I < p.imin) continue;
    if (I > p.imax) break;
    int64_t c[3];
    for (int k = 0; k < 3; ++k) {
      int64_t light = component(atr->amb, k);
      if (it > ib) light += (I - ib) * component(atr->dif, k) / (it - ib);
      c[k] = lit_colour(component(atr->col, k), light);
    }
    put_color(t, I, C, make_fix(c));
  }
  s.I = static_cast<int16_t>(it);
  s.yuv = rgb_to_yuv(make_fix(full));

  // Upper ramp: full diffuse light blended up to white.
  int32_t top = ramp_level(wa + wd + ws, t.icm);
  const int32_t mid = ramp_level(wa + wd, t.icm);
  if (top > p.imax) top = p.imax;
  for (int32_t I = mid + 1; I <= top - 1; ++I) {
    if (I < p.imin) continue;
    if (I > p.imax) break;
    const int64_t a = top - I, b = I - mid;
    int64_t c[3];
    for (int k = 0; k < 3; ++k) c[k] = (a * full[k] + b * ONE) / (a + b);
    put_color(t, I, C, make_fix(c));
  }
  put_color(t, top, C, FixVector{ONE, ONE, ONE});
}

}  // namespace modelconv
