#include "picture/dib_direct.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "picture/pixel_rows.h"
#include "picture/rgb_ppm.h"

namespace picture {

namespace {

constexpr size_t kRowsPerCall = 1024;  // within every system's IOV_MAX

// n bytes from the file's offset; false when the file delivers fewer.
bool read_exact(int fd, uint8_t* out, size_t n, off_t offset) {
  while (n > 0) {
    ssize_t got = pread(fd, out, n, offset);
    if (got <= 0) return false;
    out += got;
    n -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

}  // namespace

DirectRead read_rows_direct(PictureFile* picture, owl::TDib& dib) {
  if (picture->handler != &rgbppm_handler || picture->mode != 0 || !picture->state) return DirectRead::NotApplicable;
  auto* s = static_cast<RgbPpmState*>(picture->state);
  if (s->failed || s->pos > s->valid) return DirectRead::NotApplicable;
  const size_t width = static_cast<size_t>(picture->width);
  const size_t height = static_cast<size_t>(picture->height);
  const size_t row_bytes = 3 * width;

  // The file offset of the first pixel: where the handler's buffer began, plus its position.
  long at = std::ftell(s->file);
  if (at < 0 || static_cast<size_t>(at) < s->valid) return DirectRead::NotApplicable;
  const off_t first_pixel = static_cast<off_t>(static_cast<size_t>(at) - s->valid + s->pos);
  int fd = fileno(s->file);
  if (fd < 0) return DirectRead::NotApplicable;
  // A file that ends before the last pixel fails here, as it fails a row read by row.

  auto* bits = static_cast<uint8_t*>(dib.GetBits());
  const size_t stride = dib.Stride();
  if (stride == row_bytes) {
    // Rows without padding: one read of all rows top row first, then each pair of rows
    // exchanged end for end while their red and blue bytes are.
    if (!read_exact(fd, bits, row_bytes * height, first_pixel)) return DirectRead::Failed;
    std::vector<uint8_t> spare(row_bytes);
    for (size_t y = 0; y < height / 2; ++y) {
      uint8_t* top = bits + y * stride;
      uint8_t* bottom = bits + (height - 1 - y) * stride;
      rgb_to_bgr(top, spare.data(), width);
      rgb_to_bgr(bottom, top, width);
      std::memcpy(bottom, spare.data(), row_bytes);
    }
    if (height % 2) {
      uint8_t* middle = bits + (height / 2) * stride;
      rgb_to_bgr(middle, middle, width);
    }
    return DirectRead::Done;
  }
  // Padded rows: each row read into its place in the bottom-up bitmap.
  std::vector<iovec> rows(std::min(height, kRowsPerCall));
  for (size_t top = 0; top < height; top += rows.size()) {
    size_t n = std::min(rows.size(), height - top);
    for (size_t i = 0; i < n; ++i) {
      rows[i].iov_base = bits + (height - 1 - (top + i)) * stride;
      rows[i].iov_len = row_bytes;
    }
    off_t offset = first_pixel + static_cast<off_t>(top * row_bytes);
    ssize_t got = preadv(fd, rows.data(), static_cast<int>(n), offset);
    if (got < 0 || static_cast<size_t>(got) != n * row_bytes) return DirectRead::Failed;
  }
  for (size_t y = 0; y < height; ++y) {
    uint8_t* row = bits + y * stride;
    rgb_to_bgr(row, row, width);
  }
  return DirectRead::Done;
}

}  // namespace picture
