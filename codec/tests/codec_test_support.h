// Helpers for the codec tests: handle-backed blocks, generated pictures, and a small
// writer of hand-made VRL code that follows the code format independently of the encoder.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/simd.h"
#include "codec/vrldll.h"
#include "codec/vrltables.h"
#include "platform/win/globalmem.h"

namespace codec_test {

constexpr size_t kRowBytes = 6144;
constexpr size_t kPicture240 = 15 * kRowBytes;

// A global memory block filled from a byte vector; freed with the object.
class Handle {
 public:
  explicit Handle(size_t bytes, uint8_t fill = 0) : h_(win::GlobalAlloc(win::GMEM_MOVEABLE, uint32_t(bytes))) {
    auto* p = static_cast<uint8_t*>(win::GlobalLock(h_));
    if (bytes) std::memset(p, fill, bytes);
    win::GlobalUnlock(h_);
  }
  explicit Handle(const std::vector<uint8_t>& data) : Handle(data.size()) { set(data); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { win::GlobalFree(h_); }
  operator win::HGLOBAL() const { return h_; }
  void set(const std::vector<uint8_t>& data) {
    void* p = win::GlobalLock(h_);
    if (!data.empty()) std::memcpy(p, data.data(), data.size());
    win::GlobalUnlock(h_);
  }
  std::vector<uint8_t> bytes(size_t n = SIZE_MAX) const {
    size_t size = win::GlobalSize(h_);
    auto* p = static_cast<const uint8_t*>(win::GlobalLock(h_));
    std::vector<uint8_t> v(p, p + (n < size ? n : size));
    win::GlobalUnlock(h_);
    return v;
  }
  unsigned locks() const { return win::GlobalLockCount(h_); }

 private:
  win::HGLOBAL h_;
};

// The kernels the processor may choose: AVX2 with the BMI2 build, AVX2 alone, and the
// scalar code. A test run on each switches the others off for its duration.
enum class Kernels { Bmi2, Avx2, Scalar };
class KernelTest : public ::testing::TestWithParam<Kernels> {
 protected:
  void SetUp() override {
    vrl::set_bmi2_disabled(GetParam() != Kernels::Bmi2);
    vrl::set_avx2_disabled(GetParam() == Kernels::Scalar);
  }
  void TearDown() override {
    vrl::set_bmi2_disabled(false);
    vrl::set_avx2_disabled(false);
  }
  bool scalar() const { return GetParam() == Kernels::Scalar; }
};
inline std::string kernel_name(const ::testing::TestParamInfo<Kernels>& info) {
  switch (info.param) {
    case Kernels::Bmi2: return "avx2_bmi2";
    case Kernels::Avx2: return "avx2";
    case Kernels::Scalar: return "scalar";
  }
  return "?";
}
#define KX_ALL_KERNELS(suite)                                                                              \
  INSTANTIATE_TEST_SUITE_P(Kernels, suite,                                                                 \
                           ::testing::Values(codec_test::Kernels::Bmi2, codec_test::Kernels::Avx2,        \
                                             codec_test::Kernels::Scalar),                                 \
                           codec_test::kernel_name)

inline std::vector<uint8_t> default_table() {
  return std::vector<uint8_t>(vrl::kDefaultQTable.begin(), vrl::kDefaultQTable.end());
}

enum class Kind { Flat, Gradient, Noise, Extremes, Photo, Stripes };
inline const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Flat: return "flat";
    case Kind::Gradient: return "gradient";
    case Kind::Noise: return "noise";
    case Kind::Extremes: return "extremes";
    case Kind::Photo: return "photo";
    case Kind::Stripes: return "stripes";
  }
  return "?";
}

// A YYUV picture of `rows` macroblock rows; every byte is a function of its pixel place.
inline std::vector<uint8_t> make_picture(Kind kind, int rows = 15, uint32_t seed = 1) {
  std::vector<uint8_t> p(size_t(rows) * kRowBytes);
  uint32_t s = seed * 2654435761u + 12345;
  for (size_t i = 0; i < p.size(); ++i) {
    size_t mb = i / 384, in = i % 384;
    int mrow = int(mb / 16), mcol = int(mb % 16);
    int y, x, plane;
    if (in < 256) {
      int blk = int(in / 64), k = int(in % 64);
      y = 16 * mrow + (blk / 2) * 8 + k / 8;
      x = 16 * mcol + (blk % 2) * 8 + k % 8;
      plane = 0;
    } else {
      int k = int((in - 256) % 64);
      y = 16 * mrow + 2 * (k / 8);
      x = 16 * mcol + 2 * (k % 8);
      plane = in < 320 ? 1 : 2;
    }
    s = s * 1103515245u + 12345u;
    int r = int(s >> 16) & 255;
    int v = 128;
    switch (kind) {
      case Kind::Flat: v = plane ? 128 : 100 + int(seed % 50); break;
      case Kind::Gradient: v = plane ? 64 + y / 2 : (x + y) / 2; break;
      case Kind::Noise: v = r; break;
      case Kind::Extremes: v = ((x / 8 + y / 8) % 2) ? 255 : 0; break;
      case Kind::Photo: v = plane ? 128 + ((x * 3 + y) % 40) - 20 : 128 + (x * y / 64) % 90 - 45 + (r & 7); break;
      case Kind::Stripes: v = (x % 3 == 0) ? 250 : (plane ? 128 : 20); break;
    }
    p[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  return p;
}

// Hand-made VRL code: symbols and value bits packed MSB first with 0xFF stuffing,
// cut into line segments with LEN, pad and trailer as the code format lays them out.
class CodeWriter {
 public:
  // Starts a segment; with a table when `table` is not empty.
  void begin_segment(const std::vector<uint8_t>& table = {}) {
    seg_start_ = out.size();
    out.push_back(0xFF);
    out.push_back(table.empty() ? 0xF8 : 0xFF);
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), table.begin(), table.end());
    acc_ = 0;
    nbits_ = 0;
  }
  void bits(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc_ = uint8_t(acc_ << 1 | ((value >> i) & 1));
      if (++nbits_ == 8) emit();
    }
  }
  // A bit string such as "1011 0010" (spaces ignored).
  void bits(const std::string& s) {
    for (char c : s)
      if (c == '0' || c == '1') bits(c == '1', 1);
  }
  void sym(int table, int symbol) {
    uint16_t e = vrl::huffman_table[table][symbol];
    int len = e & 15;
    bits(uint32_t(e >> (16 - len)), len);
  }
  // Value bits of v in n bits.
  void value(int v, int n) {
    if (n) bits(uint32_t(v >= 0 ? v : v - 1) & ((1u << n) - 1), n);
  }
  void end_segment() {
    if (nbits_) {
      acc_ = uint8_t(acc_ << (8 - nbits_));
      emit();
    }
    size_t len = out.size() - seg_start_ - 4;
    if (len & 1) {
      out.push_back(0);
      ++len;
    }
    out[seg_start_ + 2] = uint8_t(len >> 8);
    out[seg_start_ + 3] = uint8_t(len);
    out.insert(out.end(), 6, 0);
  }
  std::vector<uint8_t> out;

 private:
  void emit() {
    out.push_back(acc_);
    if (acc_ == 0xFF) out.push_back(0);
    acc_ = 0;
    nbits_ = 0;
  }
  size_t seg_start_ = 0;
  uint8_t acc_ = 0;
  int nbits_ = 0;
};

// One block coded as DC category 0 (difference 0) and end of block.
inline void flat_block(CodeWriter& w, int dc_table) {
  w.sym(dc_table, 0x00);
  w.sym(dc_table + 1, 0x00);
}
inline void flat_macroblock(CodeWriter& w) {
  for (int i = 0; i < 4; ++i) flat_block(w, vrl::kLumDC);
  flat_block(w, vrl::kChromDC);
  flat_block(w, vrl::kChromDC);
}

inline int max_abs_diff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t from = 0,
                        size_t to = SIZE_MAX) {
  int m = 0;
  for (size_t i = from; i < a.size() && i < b.size() && i < to; ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
  return m;
}

}  // namespace codec_test
