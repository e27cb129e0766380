// TDib: a device-independent bitmap, the class library's bitmap type.
//
// The bitmap keeps a 40-byte info header, its colour table and its pixel bits as a BMP
// file stores them: rows of Stride() bytes, bottom-up when the header's height is
// positive and top-down when it is negative, each row padded to a multiple of 4 bytes.
// 24-bit pixels are 3 bytes in the order blue, green, red; pixels of 1, 4 or 8 bits are
// indices into the colour table, most significant bits first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace owl {

// The class library's exception: raised when a bitmap cannot be read or made.
class TXOwl : public std::runtime_error {
 public:
  explicit TXOwl(const std::string& what) : std::runtime_error(what) {}
};

// Why the BMP reader refuses a file, with the number it concerns.
enum class DibFault : uint8_t {
  CannotOpen,   // missing, or no regular file
  Unreadable,   // a read or seek of the file failed
  NotBitmap,    // no "BM" at the start
  Truncated,    // the file ends inside its headers, colour table or pixels
  HeaderSize,   // value: the info header's size
  Compression,  // value: the compression
  Depth,        // value: the bits per pixel
  Size,         // width or height outside 1..32767
  ColourCount,  // value: the colour table's entries
};

// The exception the BMP reader raises.
class TXDib : public TXOwl {
 public:
  TXDib(DibFault fault, long value, const std::string& what) : TXOwl(what), fault(fault), value(value) {}
  DibFault fault;
  long value;
};

struct BITMAPINFOHEADER {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // positive: bottom-up rows; negative: top-down
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
constexpr size_t kInfoHeaderBytes = 40;

struct RGBQUAD {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;
};

// An allocator whose elements are left unset where a vector would value-initialise them:
// the bits of a bitmap that its maker fills whole are not zeroed first.
template <class T>
struct UnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Tag of the empty-bitmap constructor that leaves the bits unset, for a caller that
// writes every byte of them (row padding included) straight away.
struct UnsetBits {};

// Colour-table modes of the empty-bitmap constructor.
constexpr uint16_t DIB_RGB_COLORS = 0;
constexpr uint16_t DIB_PAL_COLORS = 1;

class TDib {
 public:
  // Reads an uncompressed BMP file at 1, 4, 8 or 24 bits per pixel, bottom-up or
  // top-down, at its own depth: an info header of 40 bytes or longer (BITMAPV4 and V5
  // begin with the 40-byte one, which the bitmap keeps), biClrUsed colour-table entries
  // after it (2^bits when 0), the pixels from bfOffBits. Raises TXDib for any other file
  // or one that cannot be read.
  explicit TDib(const char* name);
  // An empty (zeroed) bitmap. A colour count above 256 makes a 24-bit bitmap without a
  // colour table (the movie converter asks for 32767 and DIB_RGB_COLORS); 256, 16 or 2
  // and below give 8, 4 or 1 bits with that many table entries. Rows are bottom-up.
  // Raises TXOwl for a size outside 1..32767.
  TDib(int width, int height, uint32_t nColors, uint16_t mode = DIB_RGB_COLORS);
  // The same bitmap with its bits unset: the caller writes every byte of them.
  TDib(int width, int height, uint32_t nColors, uint16_t mode, UnsetBits);
  // The same reader over a BMP file image in memory.
  TDib(const uint8_t* data, size_t size);

  const BITMAPINFOHEADER* GetInfoHeader() const { return &info_; }
  // The info header as its 40 little-endian bytes, as a BMP file stores it.
  void InfoHeaderBytes(uint8_t out[kInfoHeaderBytes]) const;

  void* GetBits() { return bits_.data(); }
  const void* GetBits() const { return bits_.data(); }
  RGBQUAD* GetColors() { return colors_.data(); }
  const RGBQUAD* GetColors() const { return colors_.data(); }

  int Width() const { return info_.biWidth; }
  // The number of rows (the header's height without its sign).
  int Height() const { return info_.biHeight < 0 ? -info_.biHeight : info_.biHeight; }
  bool IsTopDown() const { return info_.biHeight < 0; }
  uint16_t BitsPixel() const { return info_.biBitCount; }
  uint32_t NumColors() const { return static_cast<uint32_t>(colors_.size()); }
  uint16_t Usage() const { return usage_; }
  // Bytes per stored row, and of all rows.
  size_t Stride() const { return stride_; }
  size_t SizeImage() const { return bits_.size(); }

  // Row `y` of the image counted from its top, whatever the storage order.
  const uint8_t* ImageRow(int y) const;
  // Blue, green, red of the pixel at column x of image row y (through the colour table
  // for indexed bitmaps; an index past the table gives black).
  RGBQUAD PixelColor(int x, int y) const;

 private:
  void Read(FILE* file);
  void Shape(int width, int height, uint32_t nColors, uint16_t mode);

  BITMAPINFOHEADER info_;
  std::vector<RGBQUAD> colors_;
  std::vector<uint8_t, UnsetAllocator<uint8_t>> bits_;
  size_t stride_ = 0;
  uint16_t usage_ = DIB_RGB_COLORS;
};

// Bytes of one stored row of `width` pixels at `bits` per pixel, padded to 4 bytes.
constexpr size_t dib_stride(long width, int bits) {
  return ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32) * 4;
}

}  // namespace owl
