// Placeholder handlers: they take no file and create nothing until the format lands.
#include "picture/picture.h"

namespace picture {

namespace {
int refuse_probe(PictureFile*, FILE*, const uint8_t*) { return 0; }
int refuse_open(PictureFile*, FILE*, int) { return 0; }
int refuse_write(PictureFile*, const uint32_t*) { return 0; }
int refuse_read(PictureFile*, uint32_t*) { return 0; }
int refuse_close(PictureFile*) { return 0; }
}  // namespace

const PictureHandler x68pic_handler = {"", refuse_probe, refuse_open, refuse_write, refuse_read, refuse_close};

}  // namespace picture
