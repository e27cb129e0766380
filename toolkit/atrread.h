// atrread: the ATR attribute reader.
//
// An ATR file holds atr blocks: named surface attributes (base, ambient, diffuse,
// specular and four further colours, a power value, and optionally a colour or bump map
// with three mapping rectangles). read_atr() reads one file and appends its records, in
// reading order, to the attribute list of the run. Records come from the arena.
#pragma once
#include <cstdint>

#include "toolkit/vecmat.h"

namespace toolkit {

inline constexpr int ATR_NAME_SIZE = 32;     // at most 31 characters and a NUL
inline constexpr int ATR_MAPFILE_SIZE = 64;  // at most 63 characters and a NUL

// What a record costs in the arena: fixed, so that an arena of a given size holds the
// same records on every host.
inline constexpr int32_t ATR_CHARGE = 320;

// Map kinds.
inline constexpr int16_t MAP_NONE = 0;
inline constexpr int16_t MAP_COLOR = 1;  // "colormap"
inline constexpr int16_t MAP_BUMP = 2;   // "bumpmap"

// One atr block. Colours are in units of 1/32768 (0x8000 is 1.0).
struct Atr {
  char name[ATR_NAME_SIZE];
  FixVector col;        // base colour ("col")
  FixVector amb;        // ambient ("amb"); (32768, 32768, 32768) marks an unshaded attribute
  FixVector dif;        // diffuse ("dif")
  FixVector spc;        // specular ("spc", first value)
  FixVector spc2;       // second specular value as a whole percentage (0.5 -> 50)
  FixVector ref;
  FixVector tra;
  FixVector rfr;
  FixVector att;
  int32_t power;        // last value of "spc" x 32768, cut toward zero
  int16_t chromatic;    // 1 when amb, dif, spc, ref, tra, rfr or att was given as rgb/hsv
  int16_t mapkind;      // MAP_NONE, MAP_COLOR or MAP_BUMP
  char mapfile[ATR_MAPFILE_SIZE];  // map file as resolved; meaningful when mapkind != 0
  double mapwind[2][2];  // rectangles in reading order [0][0], [0][1], [1][0], [1][1];
  double mapview[2][2];  // all zero unless their statements were read
  double mapsize[2][2];
  Atr* next;
};

// Reads the ATR file path and appends its records to the end of list (which may be
// null). Returns the list, or null when error_level is 10 or more at the end of the file
// (no block of such a file is appended). A file that cannot be opened, or whose first
// token is not "atr", ends the program with exit code 20.
Atr* read_atr(const char* path, Atr* list);

// Maps an atrread error code to its level and message and reports it.
void atrread_error(int code, const char* argument);

}  // namespace toolkit
