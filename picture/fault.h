// Why the picture library refuses a picture: a kind and the numbers it concerns. The
// library shows no messages; fault_text (picture/fault_text.h) gives a fault's words to
// the tools that show it.
#pragma once
#include <cstdint>

namespace picture {

enum class FaultKind : uint8_t {
  None,
  CannotOpen,     // missing, or no regular file
  Unreadable,     // a read of the file failed
  NoMemory,
  UnknownFormat,  // no handler takes the file
  NetpbmKind,     // a Netpbm picture other than P6; value: the digit after "P"
  PpmName,        // P6 data under a name without the extension ppm
  RgbSideFile,    // a name with the extension rgb without a side file that gives a size
  BadHeader,      // the format's header is broken, cut off or of a layout not read
  HeaderSize,     // BMP info header; value: its size
  Compression,    // BMP; value: the compression
  Depth,          // value: the bits per pixel
  ColourCount,    // BMP colour table; value: its entries
  Size,           // width or height outside 1..32,767
  RowTooLong,     // value: the bytes of a row; limit: the bytes a row may have
  PpmMaximum,     // value: the maximum sample value (65536 for any larger one)
  Truncated,      // the file ends before the picture's data do
  RowFailed,      // value: the picture row, from 1, that could not be read
  NoWriter,       // creating: the extension selects no format that is written
  CannotCreate,   // creating: value: the system's error number
};

struct PictureFault {
  FaultKind kind = FaultKind::None;
  long value = 0;
  long limit = 0;
  bool operator==(const PictureFault&) const = default;
};

}  // namespace picture
