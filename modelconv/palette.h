// The palette builder of the I-C colour model.
//
// A palette index is I << (9 - ICM) | C: the intensity I in the high ICM bits, the colour
// column C in the low 9 - ICM bits. A shaded attribute takes a whole column, filled with a
// ramp from ambient to full diffuse light and on to white; an unshaded attribute (ambient
// exactly 1.0) takes one cell; ICM 0 is the plain index mode, one entry per attribute.
// The geometry carries the colour word I << (12 - ICM) | C. Palette entries are 16-bit
// YUV words: Y in bits 15..8, U in 7..4 and V in 3..0 (8 is no colour). All arithmetic
// is exact integer arithmetic with divisions cut toward zero.
#pragma once
#include <array>
#include <cstdint>

#include "toolkit/atrread.h"
#include "toolkit/vecmat.h"

namespace modelconv {

inline constexpr int PALETTE_SIZE = 512;
inline constexpr uint16_t PALETTE_BLACK = 0x0088;

// The settings the palette is laid out by (from the command line, defaults applied).
struct PaletteSettings {
  int16_t icm = 5;
  int16_t cmin = 1, cmax = 15, imin = 0, imax = 31;
  int16_t amb = 0x0000, dif = 0x5555, spc = 0x2aaa;  // ramp weights
};

struct ColorSlot {
  const toolkit::Atr* atr = nullptr;  // the attribute placed
  FixVector yuv{};                    // Y, U, V of its colour (shaded: at full diffuse light)
  int16_t I = 0;                      // I and C of its colour word
  int16_t C = 0;
};

struct ColorTable {
  int16_t icm = 0;
  int16_t limit = PALETTE_SIZE;  // slots and palette entries
  int16_t used = 0;              // slots taken
  int16_t cup = 0;               // next column for a shaded attribute (from cmin up)
  int16_t cdown = 0;             // column of the unshaded cells (from cmax down);
                                 // in index mode the next C (from cmin up)
  int16_t inext = 0;             // next I of an unshaded cell; in index mode the current I
  PaletteSettings settings;
  std::array<ColorSlot, PALETTE_SIZE> slot{};
  std::array<uint16_t, PALETTE_SIZE> color{};  // the palette: YUV word of each index
};

// What a layout holds: `cells` unshaded attributes (one cell each), or `columns` shaded
// ones (a whole column of `column_cells` cells each); each shaded attribute takes the
// room of `column_cells` unshaded ones. In index mode every attribute takes one index
// (columns 0). With the defaults (ICM 5): 480 cells, 15 columns of 32.
struct PaletteCapacity {
  int cells = 0;
  int columns = 0;
  int column_cells = 0;
};
PaletteCapacity palette_capacity(const PaletteSettings& settings);

// Starts an empty table: entry 0 is black, every other entry 0. Returns 1.
int color_table_init(ColorTable& table, const PaletteSettings& settings);

// Places an attribute: 1 when it has its place (new, or already placed under the same
// name, ASCII case ignored), 0 when no room is left (nothing is written then).
int color_table_add(ColorTable& table, const toolkit::Atr* atr);

// The colour word of the attribute's name, or 0 when no slot holds it.
uint16_t color_index(const ColorTable& table, const toolkit::Atr* atr);

// RGB (1/32768 units) to Y, U, V (1/32768 units, each limited to 0..32768).
FixVector rgb_to_yuv(const FixVector& rgb);

// The 16-bit palette word of a Y, U, V triple.
uint16_t yuv_pack(const FixVector& yuv);

// Fills the column of the slot being placed (slot[used], C already set) with its lower
// and upper ramps, and sets the slot's I and yuv.
void make_ramps(ColorTable& table);

}  // namespace modelconv
