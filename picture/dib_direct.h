// Reading a picture's rows straight from its file into a 24-bit bitmap, for the formats
// whose file holds the rows as the bitmap does but for the order of the bytes: raw RGB
// and PPM with a maximum of 255 (3-byte pixels, red first, top row first). The file is read in blocks of rows
// into a buffer small enough to stay in the processor's cache, and each row goes from
// there into its place in the bottom-up bitmap with red and blue exchanged on the way,
// instead of every pixel passing through a pixel word. The bitmap is the one the
// row-by-row reading gives.
#pragma once
#include <memory>

#include "picture/picture.h"
#include "platform/owl/dib.h"

namespace picture {

enum class DirectRead {
  NotApplicable,  // nothing read: the caller reads the rows one by one
  Done,
  Failed,         // the file did not deliver every row
};

// For a picture just opened (no row read yet): makes its 24-bit bitmap in `dib` and
// fills it (Done); `dib` is left empty otherwise. Raises what the bitmap's allocation
// raises.
DirectRead read_rows_direct(PictureFile* picture, std::unique_ptr<owl::TDib>& dib);

}  // namespace picture
