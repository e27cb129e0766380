#include "picture/dib_direct.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "picture/pixel_rows.h"
#include "picture/rgb_ppm.h"

namespace picture {

namespace {

// Bytes of rows read at a time: few reads, the block stays in the cache between the read
// and the exchange, and it is small enough to come from the heap rather than a mapping
// of its own (below the allocator's 128 KiB threshold).
constexpr size_t kBlockBytes = size_t{96} << 10;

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

DirectRead read_rows_direct(PictureFile* picture, std::unique_ptr<owl::TDib>& dib) {
  dib.reset();
  if (picture->handler != &rgbppm_handler || picture->mode != 0 || !picture->state) return DirectRead::NotApplicable;
  auto* s = static_cast<RgbPpmState*>(picture->state);
  // Samples that must be scaled go through the rows.
  if (s->failed || s->pos > s->valid || s->max_value != 255 || s->sample_bytes != 1) return DirectRead::NotApplicable;
  const size_t width = static_cast<size_t>(picture->width);
  const size_t height = static_cast<size_t>(picture->height);
  const size_t row_bytes = 3 * width;

  // The file offset of the first pixel: where the handler's buffer began, plus its position.
  long at = std::ftell(s->file);
  if (at < 0 || static_cast<size_t>(at) < s->valid) return DirectRead::NotApplicable;
  off_t offset = static_cast<off_t>(static_cast<size_t>(at) - s->valid + s->pos);
  int fd = fileno(s->file);
  if (fd < 0) return DirectRead::NotApplicable;

  // Every byte of the bitmap is written below: each row and its padding.
  auto made = std::make_unique<owl::TDib>(picture->width, picture->height, 32767, owl::DIB_RGB_COLORS, owl::UnsetBits{});
  auto* bits = static_cast<uint8_t*>(made->GetBits());
  const size_t stride = made->Stride();
  const size_t rows_per_block = std::max<size_t>(1, kBlockBytes / row_bytes);
  std::unique_ptr<uint8_t[]> block(new uint8_t[rows_per_block * row_bytes]);
  // A file that ends before the last pixel fails here, as it fails a row read by row.
  for (size_t top = 0; top < height; top += rows_per_block) {
    const size_t n = std::min(rows_per_block, height - top);
    if (!read_exact(fd, block.get(), n * row_bytes, offset)) return DirectRead::Failed;
    offset += static_cast<off_t>(n * row_bytes);
    for (size_t i = 0; i < n; ++i) {
      uint8_t* row = bits + (height - 1 - (top + i)) * stride;
      rgb_to_bgr(block.get() + i * row_bytes, row, width);
      std::memset(row + row_bytes, 0, stride - row_bytes);
    }
  }
  dib = std::move(made);
  return DirectRead::Done;
}

}  // namespace picture
