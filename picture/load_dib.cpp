/*
 * Turns a picture file into a bitmap, with one routine, load, behind the public entry points. A
 * .BMP name goes to the bitmap class's constructor; any other goes through picture_open and then
 * either the direct read or a loop that stores the rows bottom-up. Exceptions caught on the way
 * become a fault in the LoadReport and a null result, so callers test the pointer.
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

// The length is tested first, since name + n - 4 would point before the start of a shorter string.
bool names_bmp_file(const char* name) {
  size_t n = std::strlen(name);
  return n >= 4 && dos::iequals(std::string_view(name + n - 4, 4), ".BMP");
}

// Closes the picture on every way out of load once it is open, exceptions included; it holds null
// when picture_open fails.
struct PictureCloser {
  PictureFile* picture;
  ~PictureCloser() {
    if (picture) picture_close(picture);
  }
};

// The bitmap class's reason as the library's.
PictureFault fault_of(const owl::TXDib& e) {
  switch (e.fault) {
    case owl::DibFault::CannotOpen: return {FaultKind::CannotOpen};
    case owl::DibFault::Unreadable: return {FaultKind::Unreadable};
    case owl::DibFault::NotBitmap: return {FaultKind::UnknownFormat};
    case owl::DibFault::Truncated: return {FaultKind::Truncated};
    case owl::DibFault::HeaderSize: return {FaultKind::HeaderSize, e.value};
    case owl::DibFault::Compression: return {FaultKind::Compression, e.value};
    case owl::DibFault::Depth: return {FaultKind::Depth, e.value};
    case owl::DibFault::Size: return {FaultKind::Size};
    case owl::DibFault::ColourCount: return {FaultKind::ColourCount, e.value};
  }
  return {FaultKind::Unreadable};
}

owl::TDib* load(const char* name, bool direct, LoadReport& report) {
  report = {};
  if (names_bmp_file(name)) {
    try {
      return new owl::TDib(name);
    } catch (const owl::TXDib& e) {
      report.fault = fault_of(e);
    } catch (const std::bad_alloc&) {
      report.fault = {FaultKind::NoMemory};
    } catch (const std::exception&) {
      report.fault = {FaultKind::Unreadable};
    }
    return nullptr;
  }
  PictureCloser open{picture_open(name, &report.fault)};
  if (!open.picture) return nullptr;
  PictureFile* picture = open.picture;
  report.handler = picture->handler;
  report.subkind = picture->subkind;
  try {
    const int width = picture->width;
    const int height = picture->height;
    std::unique_ptr<owl::TDib> dib;
    if (direct) {
      // Done hands over the finished bitmap and Failed ends the load. Any other result falls
      // through to the row loop, which makes its own bitmap.
      DirectRead r = read_rows_direct(picture, dib);
      if (r == DirectRead::Done) return dib.release();
      if (r == DirectRead::Failed) {
        report.fault = {FaultKind::Truncated};
        return nullptr;
      }
    }
    // Every byte of the bits is written below, row by row, so that a picture whose rows
    // fail early (a header claiming a large size) costs no more memory than it read.
    dib = std::make_unique<owl::TDib>(width, height, 32767, owl::DIB_RGB_COLORS, owl::UnsetBits{});
    std::vector<uint32_t> row(static_cast<size_t>(width));
    auto* bits = static_cast<uint8_t*>(dib->GetBits());
    const size_t stride = dib->Stride(), row_bytes = 3 * row.size();
    for (int y = 0; y < height; ++y) {
      if (!picture_read_row(picture, row.data())) {
        report.fault = {FaultKind::RowFailed, y + 1};
        return nullptr;
      }
      // The picture's top row is the last in memory: with height 3, y = 0 goes to row 2 of the
      // bits.
      uint8_t* out = bits + static_cast<size_t>(height - 1 - y) * stride;
      pixels_to_bgr(row.data(), out, row.size());
      // The bits start unset, so the padding must be cleared too: width 5 gives 15 pixel bytes in
      // a stride of 16, leaving 1 byte.
      std::memset(out + row_bytes, 0, stride - row_bytes);
    }
    return dib.release();
  } catch (const std::exception&) {
    report.fault = {FaultKind::NoMemory};
    return nullptr;
  }
}

}  // namespace

owl::TDib* load_picture_dib(const char* name) {
  LoadReport ignored;
  return load(name, true, ignored);
}

owl::TDib* load_picture_dib(const char* name, LoadReport& report) { return load(name, true, report); }

owl::TDib* load_picture_dib_by_rows(const char* name) {
  LoadReport ignored;
  return load(name, false, ignored);
}

}  // namespace picture
