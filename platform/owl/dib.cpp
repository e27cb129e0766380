/*
 * Turns BMP data, from a named file or a memory image, into a TDib, and also makes empty bitmaps
 * of a given size and colour count. Both reading constructors open a stream and hand it to Read,
 * which checks headers, sizes and file length before it allocates the pixels, and throws through
 * refuse on the first fault. The empty-bitmap constructors share Shape instead. Either way the
 * header, colour table, bits and stride end up agreeing with each other, and ImageRow and
 * PixelColor rely on that without checking their coordinates.
 */
#include "platform/owl/dib.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dos/bytes.h"
#include "platform/dos/files.h"

namespace owl {

namespace {

// At this limit a 24-bit image takes 98304 * 32767 = 3221127168 bytes, which still fits the 32-bit
// biSizeImage that Shape fills in.
constexpr long kMaxSide = 32767;
constexpr size_t kFileHeaderBytes = 14;

// Closes the stream on every way out of a constructor, including the exceptions that Read throws
// halfway.
struct FileCloser {
  FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

// A short read counts as failure. Zero bytes succeed, which a 24-bit file without a colour table
// depends on.
bool read_exact(FILE* f, void* out, size_t n) { return std::fread(out, 1, n, f) == n; }

// Needs 40 readable bytes at p. Fields are put together from byte offsets, so struct padding and
// host byte order play no part; the signed casts keep a negative height, which marks top-down
// rows.
BITMAPINFOHEADER parse_info_header(const uint8_t* p) {
  BITMAPINFOHEADER h;
  h.biSize = dos::get_u32le(p);
  h.biWidth = static_cast<int32_t>(dos::get_u32le(p + 4));
  h.biHeight = static_cast<int32_t>(dos::get_u32le(p + 8));
  h.biPlanes = dos::get_u16le(p + 12);
  h.biBitCount = dos::get_u16le(p + 14);
  h.biCompression = dos::get_u32le(p + 16);
  h.biSizeImage = dos::get_u32le(p + 20);
  h.biXPelsPerMeter = static_cast<int32_t>(dos::get_u32le(p + 24));
  h.biYPelsPerMeter = static_cast<int32_t>(dos::get_u32le(p + 28));
  h.biClrUsed = dos::get_u32le(p + 32);
  h.biClrImportant = dos::get_u32le(p + 36);
  return h;
}

// Lowest byte first: v = 0x0128 with bytes = 2 gives 28 01.
void put_le(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

[[noreturn]] void refuse(DibFault fault, const char* what, long value = 0) { throw TXDib(fault, value, what); }

}  // namespace

TDib::TDib(const char* name) {
  FileCloser file{dos::open_existing(name, "rb")};
  if (!file.f) refuse(DibFault::CannotOpen, "cannot open bitmap file");
  Read(file.f);
}

TDib::TDib(const uint8_t* data, size_t size) {
  // fmemopen refuses a zero size; an empty file fails the header read all the same.
  static const uint8_t kNothing = 0;
  // The cast only satisfies fmemopen's signature, as "rb" never writes to the buffer. Read copies
  // what it keeps, so the caller's data need not outlive the constructor.
  FileCloser file{fmemopen(const_cast<uint8_t*>(size ? data : &kNothing), size ? size : 1, "rb")};
  if (!file.f) refuse(DibFault::Unreadable, "cannot read bitmap");
  if (!size) refuse(DibFault::NotBitmap, "not a bitmap file");
  Read(file.f);
}

void TDib::Read(FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) refuse(DibFault::Unreadable, "cannot read bitmap file");
  long file_size = std::ftell(f);
  if (file_size < 0 || std::fseek(f, 0, SEEK_SET) != 0) refuse(DibFault::Unreadable, "cannot read bitmap file");

  uint8_t head[kFileHeaderBytes + kInfoHeaderBytes];
  // A short count is not refused yet: a tiny file without "BM" should be reported as NotBitmap,
  // and one with a readable but too small header size as HeaderSize, before Truncated is
  // considered.
  size_t got = std::fread(head, 1, sizeof head, f);
  if (std::ferror(f)) refuse(DibFault::Unreadable, "cannot read bitmap file");
  if (got < 2 || head[0] != 'B' || head[1] != 'M') refuse(DibFault::NotBitmap, "not a bitmap file");
  // The 12-byte core header lays its fields out otherwise; the longer ones (BITMAPV4,
  // V5) begin with the 40-byte one.
  if (got >= kFileHeaderBytes + 4 && dos::get_u32le(head + kFileHeaderBytes) < kInfoHeaderBytes)
    refuse(DibFault::HeaderSize, "unsupported bitmap header", long{dos::get_u32le(head + kFileHeaderBytes)});
  if (got < sizeof head) refuse(DibFault::Truncated, "truncated bitmap header");
  uint32_t bits_offset = dos::get_u32le(head + 10);
  BITMAPINFOHEADER h = parse_info_header(head + kFileHeaderBytes);
  if (h.biCompression != 0) refuse(DibFault::Compression, "compressed bitmap", long{h.biCompression});
  int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) refuse(DibFault::Depth, "unsupported bit depth", bits);
  long width = h.biWidth;
  long long signed_height = h.biHeight;
  // Widened first, because negating the lowest 32-bit height would overflow an int32_t; the range
  // check then refuses it.
  long long rows = signed_height < 0 ? -signed_height : signed_height;
  if (width < 1 || width > kMaxSide || rows < 1 || rows > kMaxSide) refuse(DibFault::Size, "bad bitmap size");

  uint32_t colours = h.biClrUsed;
  if (bits <= 8) {
    // At 4 bits, for example, a count of 0 means 16 entries and 17 is refused.
    uint32_t most = 1u << bits;
    if (colours == 0) colours = most;
    if (colours > most) refuse(DibFault::ColourCount, "bad colour count", long{colours});
  } else if (colours > 256) {
    refuse(DibFault::ColourCount, "bad colour count", long{colours});
  }
  // The colour table follows the info header, whatever its size.
  size_t table_at = kFileHeaderBytes + size_t{h.biSize};
  size_t table_end = table_at + 4 * size_t{colours};
  if (table_end > static_cast<unsigned long>(file_size)) refuse(DibFault::Truncated, "truncated colour table");

  // Bits start where the file header says; an offset inside the headers is taken as
  // "directly after the colour table".
  size_t offset = bits_offset < table_end ? table_end : bits_offset;
  size_t stride = dib_stride(width, bits);
  size_t row_bytes = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 7) / 8;
  // A 24-bit image 3 pixels wide with 2 rows has row_bytes 9 and stride 12, so total is 24 but
  // needed only 21.
  size_t total = stride * static_cast<size_t>(rows);
  // The file must hold every pixel; only the last row's padding may be missing.
  size_t needed = stride * static_cast<size_t>(rows - 1) + row_bytes;
  // Tested before subtracting, since an offset past the end would wrap to a huge unsigned size.
  size_t available = static_cast<size_t>(file_size) > offset ? static_cast<size_t>(file_size) - offset : 0;
  if (available < needed) refuse(DibFault::Truncated, "truncated bitmap bits");

  // Large enough for any table, as both branches above cap colours at 256.
  uint8_t raw[4 * 256];
  if (std::fseek(f, static_cast<long>(table_at), SEEK_SET) != 0 || !read_exact(f, raw, 4 * size_t{colours}))
    refuse(DibFault::Unreadable, "cannot read colour table");
  colors_.resize(colours);
  for (uint32_t i = 0; i < colours; ++i) {
    colors_[i].rgbBlue = raw[4 * i];
    colors_[i].rgbGreen = raw[4 * i + 1];
    colors_[i].rgbRed = raw[4 * i + 2];
    colors_[i].rgbReserved = raw[4 * i + 3];
  }
  // Only the last row's padding that the file lacks is zeroed; the rest is read over.
  bits_.resize(total);
  size_t take = total < available ? total : available;
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0 || !read_exact(f, bits_.data(), take))
    refuse(DibFault::Unreadable, "cannot read bitmap bits");
  std::fill(bits_.begin() + static_cast<std::ptrdiff_t>(take), bits_.end(), uint8_t{0});
  // biSizeImage and biClrUsed stay as the file gave them, possibly 0; SizeImage() and NumColors()
  // report the real sizes.
  info_ = h;
  info_.biSize = kInfoHeaderBytes;  // the header kept is the 40-byte one
  stride_ = stride;
  usage_ = DIB_RGB_COLORS;
}

TDib::TDib(int width, int height, uint32_t nColors, uint16_t mode) {
  Shape(width, height, nColors, mode);
  std::fill(bits_.begin(), bits_.end(), uint8_t{0});
}

TDib::TDib(int width, int height, uint32_t nColors, uint16_t mode, UnsetBits) {
  Shape(width, height, nColors, mode);
}

// The header, colour table and (unset) bits of an empty bitmap.
void TDib::Shape(int width, int height, uint32_t nColors, uint16_t mode) {
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) throw TXOwl("bad bitmap size");
  // Stays 24 for a count of 0 as well as for one above 256. A count of 20 gives 8 bits with 20
  // table entries.
  int bits = 24;
  if (nColors >= 1 && nColors <= 2) bits = 1;
  else if (nColors > 2 && nColors <= 16) bits = 4;
  else if (nColors > 16 && nColors <= 256) bits = 8;
  // New entries start out black, unlike the bits below, which the allocator leaves unset.
  if (bits < 24) colors_.resize(nColors);
  stride_ = dib_stride(width, bits);
  bits_.resize(stride_ * static_cast<size_t>(height));
  info_.biWidth = width;
  info_.biHeight = height;
  info_.biBitCount = static_cast<uint16_t>(bits);
  info_.biSizeImage = static_cast<uint32_t>(bits_.size());
  info_.biClrUsed = bits < 24 ? nColors : 0;
  usage_ = mode;
}

// The offsets must stay in step with parse_info_header.
void TDib::InfoHeaderBytes(uint8_t out[kInfoHeaderBytes]) const {
  put_le(out, info_.biSize, 4);
  put_le(out + 4, static_cast<uint32_t>(info_.biWidth), 4);
  put_le(out + 8, static_cast<uint32_t>(info_.biHeight), 4);
  put_le(out + 12, info_.biPlanes, 2);
  put_le(out + 14, info_.biBitCount, 2);
  put_le(out + 16, info_.biCompression, 4);
  put_le(out + 20, info_.biSizeImage, 4);
  put_le(out + 24, static_cast<uint32_t>(info_.biXPelsPerMeter), 4);
  put_le(out + 28, static_cast<uint32_t>(info_.biYPelsPerMeter), 4);
  put_le(out + 32, info_.biClrUsed, 4);
  put_le(out + 36, info_.biClrImportant, 4);
}

const uint8_t* TDib::ImageRow(int y) const {
  // In a bottom-up image of 3 rows, y = 0 is stored row 2. y must lie in 0..Height() - 1.
  int stored = IsTopDown() ? y : Height() - 1 - y;
  return bits_.data() + static_cast<size_t>(stored) * stride_;
}

RGBQUAD TDib::PixelColor(int x, int y) const {
  const uint8_t* row = ImageRow(y);
  unsigned index = 0;
  switch (BitsPixel()) {
    case 24: {
      const uint8_t* p = row + 3 * static_cast<size_t>(x);
      return RGBQUAD{p[0], p[1], p[2], 0};
    }
    case 8:
      index = row[x];
      break;
    case 4:
      // The left pixel of a pair is in the high half: x = 4 and x = 5 both use row[2], shifted by
      // 4 and by 0.
      index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
      break;
    case 1:
      // x = 10 reads row[1] shifted right by 5, the third bit from the top.
      index = (row[x >> 3] >> (7 - (x & 7))) & 1;
      break;
    default:
      return RGBQUAD{};
  }
  // The table may hold fewer than 2^bits entries, so a pixel's index can lie past its end.
  return index < colors_.size() ? colors_[index] : RGBQUAD{};
}

}  // namespace owl
