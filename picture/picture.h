// The picture library: one PictureFile type and one table of format handlers.
//
// A handler is a record of five operations that knows one format. picture_open asks
// each handler of picture_handlers, in table order, whether it takes the file (from its
// name and its first 32 bytes); picture_create picks the first named handler whose
// name lists the file name's extension. Pixels cross the interface as pixel words, one
// row of `width` words at a time, top row first.
//
// Handlers and the files that define them:
//   pic_handler, pic25_handler   picture/pic_format.cpp
//   rgbppm_handler               picture/rgb_ppm.cpp
//   fff0_handler                 picture/fff0_format.cpp
//   x68pic_handler               picture/x68_decoder.cpp
//   bmp_handler                  picture/bmp_format.cpp
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "picture/fault.h"

namespace picture {

// A pixel word: green in bits 24..31, red in 16..23, blue in 8..15 and the mask byte in
// 0..7 (0 for an ordinary pixel; 0xFF where a format's transparency or mask bit is set).
constexpr uint32_t make_pixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t mask = 0) {
  return (uint32_t{green} << 24) | (uint32_t{red} << 16) | (uint32_t{blue} << 8) | mask;
}
constexpr uint8_t pixel_green(uint32_t p) { return static_cast<uint8_t>(p >> 24); }
constexpr uint8_t pixel_red(uint32_t p) { return static_cast<uint8_t>(p >> 16); }
constexpr uint8_t pixel_blue(uint32_t p) { return static_cast<uint8_t>(p >> 8); }
constexpr uint8_t pixel_mask(uint32_t p) { return static_cast<uint8_t>(p); }

// Every width and height a handler takes from a file lies in 1..kMaxPictureSide; a
// handler's open refuses any other size before it allocates anything for it.
constexpr int kMaxPictureSide = 32767;
constexpr bool picture_size_ok(long width, long height) {
  return width >= 1 && width <= kMaxPictureSide && height >= 1 && height <= kMaxPictureSide;
}

struct PictureFile;

struct PictureHandler {
  // Empty (reached only by probing) or extensions separated by '|', e.g. "RGB|PPM".
  char name[16];
  // Nonzero when the handler takes the file; sets `handler` (usually to itself) and what
  // the header tells of width, height, subkind and data_length. May read the file; the
  // position it leaves is where `open` continues. first_bytes holds 32 bytes (zeros past
  // the end of a shorter file).
  int (*probe)(PictureFile* picture, FILE* file, const uint8_t* first_bytes);
  // Read mode (mode 0, option 0) or write mode (mode 1, writes the header). Takes over
  // the file and allocates `state`; on failure releases its own state. Nonzero on success.
  int (*open)(PictureFile* picture, FILE* file, int option);
  int (*write_row)(PictureFile* picture, const uint32_t* row);
  int (*read_row)(PictureFile* picture, uint32_t* row);
  // Completes the file in write mode, closes it and releases `state`. Nonzero on success.
  int (*close)(PictureFile* picture);
};

struct PictureFile {
  const PictureHandler* handler = nullptr;
  int16_t mode = 0;  // 0 reading, 1 writing
  std::string name;  // as long as the system takes
  int16_t subkind = 0;
  int16_t width = 0;
  int16_t height = 0;
  int32_t data_length = 0;
  void* state = nullptr;
  int16_t reserved = 0;
  // Why the handler's open refused the picture (set through refuse()).
  PictureFault fault;
};

// Records why a handler refuses the picture it opens or creates; returns 0, the
// handler's result.
inline int refuse(PictureFile* picture, FaultKind kind, long value = 0, long limit = 0) {
  picture->fault = PictureFault{kind, value, limit};
  return 0;
}

extern const PictureHandler pic_handler;
extern const PictureHandler pic25_handler;
extern const PictureHandler rgbppm_handler;
extern const PictureHandler fff0_handler;
extern const PictureHandler x68pic_handler;
extern const PictureHandler bmp_handler;

// The handlers in probe order.
constexpr size_t kPictureHandlerCount = 6;
extern const PictureHandler* const picture_handlers[kPictureHandlerCount];

// Opens a picture for reading, positioned before its top row; nullptr when the file
// cannot be opened, no handler takes it or the handler's open fails, with the reason in
// *why when it is given.
PictureFile* picture_open(const char* name, PictureFault* why = nullptr);
// Creates a picture for writing in the format the extension selects; nullptr on failure,
// with the reason in *why when it is given.
// option: PIC, the colour-reduction method (4: the 32-bit record layout); BMP, 0 for 24
// bits per pixel and any other value for 8; RGB and PPM, kept in subkind. The file is
// written as an output file (platform/dos/outfile.h): it appears only when
// picture_close completes it.
PictureFile* picture_create(const char* name, int width, int height, int option, PictureFault* why = nullptr);
// For a handler in write mode: a file that goes with the picture (a raw RGB picture's
// side file), written the same way and put in place with it by picture_close. The
// handler closes the stream; nullptr (errno set) when the file cannot be started.
FILE* picture_create_companion(PictureFile* picture, const char* name);
int picture_read_row(PictureFile* picture, uint32_t* row);
int picture_write_row(PictureFile* picture, const uint32_t* row);
// Completes (write mode) and closes the picture and releases it; nonzero on success.
int picture_close(PictureFile* picture);
// Closes the picture and releases it without completing it: a picture being written
// (and its companion file) is dropped, nothing of it is left.
void picture_discard(PictureFile* picture);

}  // namespace picture
