// The maker's PIC picture format in its two record layouts, behind pic_handler (16-bit
// colour word and 16-bit run) and pic25_handler (25-bit colour and 7-bit run in one
// 32-bit word). Records are big-endian, in raster order, and runs continue across rows.
#pragma once
#include <cstdint>
#include <cstdio>

#include "picture/picture.h"

namespace picture {

int pic_probe(PictureFile* picture, FILE* file, const uint8_t* first_bytes);
int pic_open(PictureFile* picture, FILE* file, int option);
int pic_write_row(PictureFile* picture, const uint32_t* row);
int pic_read_row(PictureFile* picture, uint32_t* row);
int pic_close(PictureFile* picture);

int pic25_probe(PictureFile* picture, FILE* file, const uint8_t* first_bytes);
int pic25_open(PictureFile* picture, FILE* file, int option);
int pic25_write_row(PictureFile* picture, const uint32_t* row);
int pic25_read_row(PictureFile* picture, uint32_t* row);
int pic25_close(PictureFile* picture);

// The create option that selects the 32-bit record layout.
constexpr int kPic25Option = 4;

}  // namespace picture
