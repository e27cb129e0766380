// The VRL codec library's exported interface.
//
// Pictures and code cross the interface as global memory handles (platform/win). Each
// export locks a handle only for the duration of one call, unlocks it on every path,
// and never allocates or frees a caller's block. Failure is a result of 0; the library
// prints nothing. The exports share one set of working state and are not reentrant.
#pragma once
#include <cstdint>

#include "platform/win/globalmem.h"

// Marks a C entry point that the shared library exports; every other symbol of the
// library is hidden.
#define VRL_EXPORT __attribute__((visibility("default")))

extern "C" {

using HGLOBAL = win::HGLOBAL;
using HINSTANCE = uint16_t;

// Entry at load: unlocks the data segment when a heap is given, keeps the instance
// handle; 1 (load succeeds).
VRL_EXPORT int16_t LIBMAIN(HINSTANCE instance, uint16_t data_segment, uint16_t heap_size, const char* command_line);

// Ordinal 1: exit; 1.
VRL_EXPORT int16_t WEP(int16_t exit_code);

// Ordinal 2: decodes height / 16 line segments of code into the YYUV picture.
// 1 when all were decoded; 0 when a lock failed, the picture block is too small, a
// segment head was not found within 65,530 bytes, or the code ended early or is malformed.
VRL_EXPORT int16_t UNCOMPRESSVRL(HGLOBAL code, HGLOBAL picture, int16_t height);

// Ordinal 3: codes height / 16 macroblock rows of the YYUV picture into the code buffer.
// A non-null table (128 bytes) replaces the base quantisation table for this and later
// calls. Returns the number of code bytes; 0 when a lock failed, the attribute table
// is null, the height has rows beyond the attribute table (256 or more), the picture
// block is too small, or the code would not be decodable (it passes the encoder's
// 65,500-byte limit) or does not fit the code buffer.
VRL_EXPORT int32_t COMPRESSVRL(HGLOBAL picture, HGLOBAL code, int16_t height, const uint8_t* qtable,
                    const uint8_t* attributes);

// Ordinal 4: one pixel RGB to YUV; inputs are clamped to 0..255; always 0.
VRL_EXPORT int16_t RGBYUV(int16_t r, int16_t g, int16_t b, int16_t* y, int16_t* u, int16_t* v);

// Ordinal 5: one pixel YUV to RGB; inputs are clamped to 0..255.
VRL_EXPORT void YUVRGB(int16_t y, int16_t u, int16_t v, int16_t* r, int16_t* g, int16_t* b);

// Ordinal 6: builds the colour tables; must run once before ordinals 4, 5, 7 and 8.
VRL_EXPORT void INITIAL_VRL();

// Ordinal 7: a 24-bit, 256-pixel-wide, bottom-up BMP file image into a YYUV picture of
// biHeight / 16 macroblock rows. 1 done; 0 when a lock failed or the bitmap or a block
// size does not fit.
VRL_EXPORT int16_t BMP2YYUV(HGLOBAL bitmap, HGLOBAL picture);

// Ordinal 8: a YYUV picture into a 24-bit BMP file image; width 256, height a positive
// multiple of 16. 1 done; 0 when a lock failed or a size does not fit.
VRL_EXPORT int16_t YYUV2BMP(HGLOBAL picture, HGLOBAL bitmap, int16_t width, int16_t height);

// Keeps the transform of the YYUV picture's first height / 16 macroblock rows (1..15),
// so that COMPRESSPREPAREDVRL can code that picture at any level without transforming it
// again. 1 kept; 0 (nothing kept) when the lock failed, the height has no row or rows
// beyond the attribute table, or the picture block is too small.
VRL_EXPORT int16_t PREPAREVRL(HGLOBAL picture, int16_t height);

// Codes the picture that PREPAREVRL kept: the same bytes and result that COMPRESSVRL
// gives for that picture and height with this table and these attributes (a non-null
// table replaces the base quantisation table in the same way). 0 when nothing is kept
// and in every case where COMPRESSVRL gives 0.
VRL_EXPORT int32_t COMPRESSPREPAREDVRL(HGLOBAL code, const uint8_t* qtable, const uint8_t* attributes);

}  // extern "C"

namespace vrl {

struct ExportEntry {
  uint16_t ordinal;
  const char* name;
};
// The library's exports by ordinal.
extern const ExportEntry kExports[8];

// The instance handle kept by LIBMAIN; 0 before load and after exit.
HINSTANCE instance_handle();

}  // namespace vrl
