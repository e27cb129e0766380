// load_picture_dib: a picture file as a new bitmap. Names ending in ".BMP" (any case) are
// read by the bitmap class at their own depth; every other file goes through the handler
// table into a new 24-bit bitmap whose top row is the picture's top row.
#pragma once
#include <cstdint>

#include "picture/fault.h"
#include "picture/picture.h"
#include "platform/owl/dib.h"

namespace picture {

// A new bitmap that the caller owns and deletes, or nullptr when the file cannot be read
// (including a picture whose rows fail part-way).
owl::TDib* load_picture_dib(const char* name);

// What load_picture_dib did with a file: the handler that read it (none for a name
// ending in ".BMP", which the bitmap class reads) and its subkind, or why it was refused.
struct LoadReport {
  const PictureHandler* handler = nullptr;
  int16_t subkind = 0;
  PictureFault fault;
};

// The same loading, with its report.
owl::TDib* load_picture_dib(const char* name, LoadReport& report);

// The same bitmap with every row read through the handler's row interface (raw RGB and
// PPM rows are otherwise read straight into the bitmap).
owl::TDib* load_picture_dib_by_rows(const char* name);

}  // namespace picture
