// The YYUV picture (256 pixels wide, 4:2:0 macroblocks of 384 bytes in raster order)
// and its conversions from and to a 24-bit BMP file image held in memory.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vrl {

constexpr uint32_t kMacroblockBytes = 384;
constexpr uint32_t kMacroblockRowBytes = 16 * kMacroblockBytes;  // 6,144
constexpr uint32_t kBmpHeaderBytes = 54;
constexpr uint32_t kBmpRowBytes = 768;  // 256 pixels of B, G, R
constexpr int kPictureWidth = 256;

// Converts the bottom 16 x (biHeight / 16) rows of a bottom-up, 24-bit, 256-pixel-wide
// bitmap. Refuses (false, nothing written) any other bitmap, one of fewer than 16 rows,
// and blocks too small for the header, the rows read or the macroblocks written.
bool bmp_to_yyuv(const uint8_t* bmp, size_t bmp_size, uint8_t* yyuv, size_t yyuv_size);
// The same conversion one pixel at a time through the colour tables: the reference that
// bmp_to_yyuv must match (bmp_to_yyuv computes the tables' products directly once
// they are built).
bool bmp_to_yyuv_plain(const uint8_t* bmp, size_t bmp_size, uint8_t* yyuv, size_t yyuv_size);

// Writes a 24-bit BMP file image of a picture of width 256 and a height that is a
// positive multiple of 16. Refuses (false, nothing written) other sizes and blocks too
// small for the macroblocks read or the file written.
bool yyuv_to_bmp(const uint8_t* yyuv, size_t yyuv_size, uint8_t* bmp, size_t bmp_size, int width, int height);
// The same conversion one pixel at a time through the colour tables: the reference that
// yyuv_to_bmp must match (yyuv_to_bmp computes the tables' entries directly once they
// are built).
bool yyuv_to_bmp_plain(const uint8_t* yyuv, size_t yyuv_size, uint8_t* bmp, size_t bmp_size, int width,
                       int height);

// Bytes of a bitmap file image of that many rows of 256 pixels.
constexpr size_t bmp_file_bytes(int rows) { return kBmpHeaderBytes + size_t(kBmpRowBytes) * size_t(rows); }

}  // namespace vrl
