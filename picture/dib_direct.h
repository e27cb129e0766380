// Reading a picture's rows straight from its file into a 24-bit bitmap, for the formats
// whose file holds the rows as the bitmap does but for the order of the bytes: raw RGB
// and PPM (3-byte pixels, red first, top row first). The kernel copies each row into its
// place in the bottom-up bitmap and the red and blue bytes are exchanged there, instead of
// every pixel passing through a pixel word. The bitmap is the one the row-by-row reading
// gives.
#pragma once
#include "picture/picture.h"
#include "platform/owl/dib.h"

namespace picture {

enum class DirectRead {
  NotApplicable,  // nothing read: the caller reads the rows one by one
  Done,
  Failed,         // the file did not deliver every row
};

// For a picture just opened (no row read yet) and an empty 24-bit bitmap of its size.
DirectRead read_rows_direct(PictureFile* picture, owl::TDib& dib);

}  // namespace picture
