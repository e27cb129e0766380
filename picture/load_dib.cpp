/*
 * Loads a picture file into a new bitmap and hands it to the caller, with nullptr for failure.
 * Both public functions share one routine and differ only in whether the block read is tried
 * before the row loop. Standard exceptions raised while a bitmap is made or filled end as nullptr.
 */
#include "picture/load_dib.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/dos/files.h"
#include "picture/dib_direct.h"
#include "picture/picture.h"
#include "picture/pixel_rows.h"

namespace picture {

namespace {

bool names_bmp_file(const char* name) {
  size_t n = std::strlen(name);
  return n >= 4 && dos::iequals(std::string_view(name + n - 4, 4), ".BMP");
}

// Closes the picture on every way out of load, exceptions included.
struct PictureCloser {
  PictureFile* picture;
  ~PictureCloser() {
    if (picture) picture_close(picture);
  }
};

owl::TDib* load(const char* name, bool direct) {
  if (names_bmp_file(name)) {
    try {
      return new owl::TDib(name);
    } catch (const std::exception&) {
      return nullptr;
    }
  }
  PictureCloser open{picture_open(name)};
  if (!open.picture) return nullptr;
  PictureFile* picture = open.picture;
  try {
    const int width = picture->width;
    const int height = picture->height;
    std::unique_ptr<owl::TDib> dib;
    if (direct) {
      DirectRead r = read_rows_direct(picture, dib);
      if (r == DirectRead::Done) return dib.release();
      // Not retried by rows; only NotApplicable, which has read nothing, goes on to the loop
      // below.
      if (r == DirectRead::Failed) return nullptr;
    }
    dib = std::make_unique<owl::TDib>(width, height, 32767, owl::DIB_RGB_COLORS);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    auto* bits = static_cast<uint8_t*>(dib->GetBits());
    const size_t stride = dib->Stride();
    for (int y = 0; y < height; ++y) {
      if (!picture_read_row(picture, row.data())) return nullptr;
      // The bitmap is bottom-up: with height 3, picture row 0 goes to bitmap row 2.
      pixels_to_bgr(row.data(), bits + static_cast<size_t>(height - 1 - y) * stride, row.size());
    }
    return dib.release();
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

owl::TDib* load_picture_dib(const char* name) { return load(name, true); }

owl::TDib* load_picture_dib_by_rows(const char* name) { return load(name, false); }

}  // namespace picture
