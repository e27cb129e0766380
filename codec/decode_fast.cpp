// The fast VRL decoder: the reference decoder's steps, with each segment's data
// unstuffed once, symbols and value bits read through a 64-bit bit buffer and 12-bit
// look-up tables, dequantisation steps computed once per scale, and blocks with few
// coefficients transformed by shortcuts that leave out the zero terms. Its results,
// picture bytes and kept state are those of decode_vrl_plain() on any input.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "codec/bitmap.h"
#include "codec/clones.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/simd.h"
#include "codec/vrltables.h"

namespace vrl {
namespace {

constexpr size_t kMinMacroblockBits = 16;  // as in the reference decoder
constexpr size_t kZeroTail = 512;          // zero bytes after a segment's data

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Symbol (high byte) of every 12-bit prefix, per table, and in the low byte the bits it
// takes: for the DC tables the code's length; for the AC tables the code's length plus
// the symbol's value bits (its low four bits), so that one look-up gives the shift and
// the shift can use the entry as it is.
using Lookups = std::array<std::array<uint16_t, 4096>, 4>;

Lookups make_lookups() {
  Lookups l{};
  for (int t = 0; t < 4; ++t)
    for (int s = 0; s < 256; ++s) {
      uint16_t e = huffman_table[t][s];
      if (!e) continue;
      int len = e & 15;
      int taken = len + ((t & 1) ? (s & 15) : 0);
      int first = (e >> 4) & 0xFFF;  // code left-aligned in 12 bits
      for (int i = 0; i < (1 << (12 - len)); ++i) l[t][first + i] = uint16_t(s << 8 | taken);
    }
  return l;
}
const Lookups kLookups = make_lookups();

// The value of `size` value bits b (1..9 of them), at index (1 << size) | b: b when its
// top bit is set, else b - 2^size + 1.
const std::array<int16_t, 1024> kExtend = [] {
  std::array<int16_t, 1024> x{};
  for (int size = 1; size <= 9; ++size)
    for (int b = 0; b < (1 << size); ++b)
      x[size_t((1 << size) | b)] = int16_t(b >= (1 << (size - 1)) ? b : b - (1 << size) + 1);
  return x;
}();

// The zigzag order, held here so that the hot loop reads it directly.
const std::array<uint8_t, 64> kZigzag = [] {
  std::array<uint8_t, 64> z{};
  for (int k = 0; k < 64; ++k) z[size_t(k)] = uint8_t(kZigzagNatural[size_t(k)]);
  return z;
}();

// For the highest zigzag position set in a block, the rows and columns of the
// natural block that may hold non-zero values.
struct Extent {
  uint8_t rows, cols;
};
std::array<Extent, 64> make_extents() {
  std::array<Extent, 64> e{};
  int rows = 1, cols = 1;
  for (int k = 0; k < 64; ++k) {
    int z = kZigzagNatural[k];
    rows = std::max(rows, z / 8 + 1);
    cols = std::max(cols, z % 8 + 1);
    e[k] = {uint8_t(rows), uint8_t(cols)};
  }
  return e;
}
const std::array<Extent, 64> kExtents = make_extents();

// The inverse transform's matrix: row n holds the weights of X0..X7 in xn.
constexpr int32_t kIdct[8][8] = {
    {32, 44, 42, 38, 32, 25, 17, 9},    {32, 38, 17, -9, -32, -44, -42, -25},
    {32, 25, -17, -44, -32, 9, 42, 38}, {32, 9, -42, -25, 32, 38, -17, -44},
    {32, -9, -42, 25, 32, -38, -17, 44}, {32, -25, -17, 44, -32, -9, 42, -38},
    {32, -38, 17, 9, -32, 44, -42, 25},  {32, -44, 42, -38, 32, -25, 17, -9},
};

// Inverse transform of a natural-order block into 64 samples, row by row. Only the
// first `rows` rows and `cols` columns of the input may hold non-zero values; the
// zero terms are left out of the sums.
KX_VECTOR_CLONES void idct_fast(const int32_t* in, int rows, int cols, uint8_t* out) {
  int32_t tmp[8][8];
  // Down the columns: tmp[n][c] = (sum over r of kIdct[n][r] in[r][c]) >> 5.
  for (int n = 0; n < 8; ++n) {
    int32_t acc[8] = {};
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 8; ++c) acc[c] += kIdct[n][r] * in[8 * r + c];
    for (int c = 0; c < 8; ++c) tmp[n][c] = clamp(acc[c] >> 5, -256, 255);
  }
  // Along the rows: out[r][n] = (sum over c of tmp[r][c] kIdct[n][c]) >> 6.
  static constexpr auto kT = [] {
    std::array<std::array<int32_t, 8>, 8> t{};
    for (int n = 0; n < 8; ++n)
      for (int c = 0; c < 8; ++c) t[c][n] = kIdct[n][c];
    return t;
  }();
  for (int r = 0; r < 8; ++r) {
    int32_t acc[8] = {};
    for (int c = 0; c < cols; ++c)
      for (int n = 0; n < 8; ++n) acc[n] += tmp[r][c] * kT[c][n];
    for (int n = 0; n < 8; ++n) out[8 * r + n] = uint8_t(clamp(acc[n] >> 6, -128, 127) + 128);
  }
}

// A block whose non-zero coefficients all lie in row 0: every column's first pass
// gives its one value in all rows, so all rows of samples are the same.
void idct_first_row(const int32_t* in, uint8_t* out) {
  int32_t t[8];
  for (int c = 0; c < 8; ++c) t[c] = clamp((32 * in[c]) >> 5, -256, 255);
  uint8_t row[8];
  for (int n = 0; n < 8; ++n) {
    int32_t acc = 0;
    for (int c = 0; c < 8; ++c) acc += kIdct[n][c] * t[c];
    row[n] = uint8_t(clamp(acc >> 6, -128, 127) + 128);
  }
  for (int r = 0; r < 8; ++r) std::memcpy(out + 8 * r, row, 8);
}

// A block whose non-zero coefficients all lie in column 0: every row of samples is
// one value.
void idct_first_column(const int32_t* in, uint8_t* out) {
  for (int n = 0; n < 8; ++n) {
    int32_t acc = 0;
    for (int r = 0; r < 8; ++r) acc += kIdct[n][r] * in[8 * r];
    int32_t t = clamp(acc >> 5, -256, 255);
    std::memset(out + 8 * n, clamp((32 * t) >> 6, -128, 127) + 128, 8);
  }
}

// A block whose only non-zero coefficient is its DC decodes to one value.
void idct_dc_only(int32_t dc, uint8_t* out) {
  int32_t t = clamp((32 * dc) >> 5, -256, 255);
  std::memset(out, clamp((32 * t) >> 6, -128, 127) + 128, 64);
}

class FastDecoder {
 public:
  FastDecoder(DecoderState& state, const uint8_t* code, size_t code_size, uint8_t* picture)
      : st_(state), code_(code), code_size_(code_size), picture_(picture) {}

  bool run(int segments) {
    for (row_ = 0; row_ < segments; ++row_)
      if (!line()) return false;
    return true;
  }

 private:
  // One line segment: the head, the table, then its macroblocks.
  bool line() {
    pred_[0] = pred_[1] = pred_[2] = 0;
    for (;;) {
      if (pos_ >= code_size_) return false;
      uint8_t b = code_[pos_++];
      if (b == 0xFF) break;
      if (pos_ >= kHeadSearchLimit) return false;
    }
    size_t head = pos_ - 1;
    if (code_size_ - pos_ < 3) return false;
    int second = code_[pos_];
    size_t len = size_t(code_[pos_ + 1]) << 8 | code_[pos_ + 2];
    pos_ += 3;
    if (second == 0xFF) {
      size_t avail = code_size_ - pos_ < 128 ? code_size_ - pos_ : 128;
      for (size_t i = 0; i < avail; ++i) st_.qtable[i / 64][i % 64] = code_[pos_ + i];
      if (avail < 128) return false;  // the table is cut off: entries read so far stay
      pos_ += 128;
      steps_valid_ = false;
    }
    size_t data_end = head + 4 + len;
    if (data_end < pos_ || data_end > code_size_) return false;  // cut short
    data_end_ = data_end;
    unstuff();
    bits_ = 0;
    column_ = 0;
    while (column_ < 16) {
      if (unread_bits() < kMinMacroblockBits) break;
      if (!macroblock()) return false;
    }
    pos_ = source_after(loaded_bytes());
    return true;
  }

  // The bytes the bit reader loads, stuffed bytes dropped; ff_ lists where the 0xFF
  // bytes fell, each of which had a stuffed byte after it in the code.
  void unstuff() {
    start_ = pos_;
    size_t most = data_end_ > pos_ ? data_end_ - pos_ : 0;
    if (data_.size() < most + kZeroTail) data_.resize(most + kZeroTail);
    ff_.clear();
    size_t p = pos_, n = 0;
    while (p < data_end_) {
      const void* hit = std::memchr(code_ + p, 0xFF, data_end_ - p);
      size_t stop = hit ? size_t(static_cast<const uint8_t*>(hit) - code_) : data_end_;
      std::memcpy(data_.data() + n, code_ + p, stop - p);
      n += stop - p;
      p = stop;
      if (hit) {
        ff_.push_back(n);
        data_[n++] = 0xFF;
        p += 2;  // over the stuffed byte, whatever it holds
      }
    }
    data_bytes_ = n;
    data_bits_ = 8 * n;
    ff_seen_ = 0;
    std::memset(data_.data() + n, 0, kZeroTail);  // zero bits past the end
  }

  size_t loaded_bytes() const {
    size_t k = (bits_ + 7) / 8;
    return k < data_bytes_ ? k : data_bytes_;
  }
  // The code offset after the first k loaded bytes; k never decreases within a segment.
  size_t source_after(size_t k) {
    while (ff_seen_ < ff_.size() && ff_[ff_seen_] < k) ++ff_seen_;
    return start_ + k + ff_seen_;
  }

  size_t unread_bits() {
    size_t k = loaded_bytes();
    size_t in_byte = 8 * k > bits_ ? 8 * k - bits_ : 0;
    size_t src = source_after(k);
    return in_byte + (src < data_end_ ? 8 * (data_end_ - src) : 0);
  }

  // At least 57 bits from the read position, left-aligned; zero past the end of the
  // data (a failing block reads at most a few hundred bytes into the zero tail).
  uint64_t peek() const {
    uint64_t w;
    std::memcpy(&w, data_.data() + (bits_ >> 3), 8);
    return __builtin_bswap64(w) << (bits_ & 7);
  }
  int get_code(int t) {
    uint16_t e = kLookups[t][uint32_t(peek() >> 52)];
    int s = e >> 8;
    bits_ += size_t((e & 0xFF) - ((t & 1) ? (s & 15) : 0));  // the code alone
    return s;
  }
  int get_bits(int n) {
    if (n == 0) return 0;
    uint32_t v = uint32_t(peek() >> (64 - n));
    bits_ += size_t(n);
    return int(v);
  }
  int get_data(int n) {
    if (n == 0) return 0;
    int b = get_bits(n);
    return b >= (1 << (n - 1)) ? b : b - (1 << n) + 1;
  }
  bool ended() const { return bits_ > data_bits_; }

  void build_steps() {
    for (int kind = 0; kind < 2; ++kind)
      for (int i = 0; i < 64; ++i) {
        int t = (kind == 1 && i == 0) ? st_.qtable[1][0] : st_.qtable[kind][i] * st_.QCx;
        steps_[kind][i] = clamp(t >> 2, 1, 254);
      }
    steps_qcx_ = st_.QCx;
    steps_valid_ = true;
  }

  bool macroblock() {
    escape_ok_ = true;
    if (!decode_block(pred_[0], 0)) return false;
    escape_ok_ = false;
    if (column_ >= 16) return false;
    uint8_t* mb = picture_ + size_t(row_) * kMacroblockRowBytes + size_t(column_) * kMacroblockBytes;
    put_block(mb);
    for (int offset : {128, 64, 192}) {
      if (!decode_block(pred_[0], 0)) return false;
      put_block(mb + offset);
    }
    if (!decode_block(pred_[1], 2)) return false;
    put_block(mb + 256);
    if (!decode_block(pred_[2], 2)) return false;
    put_block(mb + 320);
    ++column_;
    return true;
  }

  // Dequantises the last block (coefficient x step, clamped to -256..255) and
  // writes its samples.
  void put_block(uint8_t* out) {
    if (avx2_ && rows_ * cols_ > 1 && rows_ > 1 && cols_ > 1) {
      idct_avx2(block_, step_, rows_, cols_, out);
    } else {
      for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) {
          int i = 8 * r + c;
          block_[i] = clamp(block_[i] * step_[i], -256, 255);
        }
      if (rows_ == 1 && cols_ == 1) idct_dc_only(block_[0], out);
      else if (rows_ == 1) idct_first_row(block_, out);
      else if (cols_ == 1) idct_first_column(block_, out);
      else idct_fast(block_, rows_, cols_, out);
    }
    clear_block();
  }

  // Every non-zero value lies within the block's extent.
  void clear_block() {
    if (cols_ == 8) {
      std::memset(block_, 0, sizeof(int32_t) * 8 * size_t(rows_));
    } else {
      for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) block_[8 * r + c] = 0;
    }
  }

  // Entropy-decodes and dequantises one block into natural order.
  bool decode_block(int32_t& predictor, int t) {
    const uint8_t* data = data_.data();
    // A bit buffer, left-aligned, reloaded from the data when fewer than 21 bits (the
    // longest code with its value bits) are left in it.
    auto load = [&](size_t at) {
      uint64_t w;
      std::memcpy(&w, data + (at >> 3), 8);
      return __builtin_bswap64(w) << (at & 7);
    };
    size_t bits = bits_;
    uint64_t buf = load(bits);
    int avail = 64 - int(bits & 7);
    uint16_t first = kLookups[t][buf >> 52];
    int s = first >> 8;
    if (s > 9) {
      // Scale symbols and the null-run escape, which are rare: symbol by symbol.
      s = get_code(t);
      while (s > 9) {
        if (s == 0x0F) {
          if (!escape_ok_) return false;
          escape_ok_ = false;
          int c = get_code(t + 1);
          get_data(c & 15);
          column_ += (c >> 4) + 1;
          pred_[0] = pred_[1] = pred_[2] = 0;
        } else {
          st_.QCx = int16_t(s - 16);
        }
        s = get_code(t);
      }
      bits = bits_;
      buf = load(bits);
      avail = 64 - int(bits & 7);
    } else {
      int len = first & 0xFF;
      bits += size_t(len);
      buf <<= len;
      avail -= len;
    }
    int32_t dc = predictor;
    if (s) {
      int b = int(buf >> (64 - s));
      bits += size_t(s);
      buf <<= s;
      avail -= s;
      int low = ((b >> (s - 1)) & 1) - 1;
      dc += b + (low & (1 - (1 << s)));
    }
    predictor = dc;
    if (!steps_valid_ || steps_qcx_ != st_.QCx) build_steps();
    step_ = steps_[t >> 1];
    // block_ is all zero here: put_block() clears what the last block set.
    block_[0] = dc;  // coded values; put_block() dequantises them
    // AC symbols with their value bits.
    const uint16_t* lookup = kLookups[t + 1].data();
    uint32_t k = 1;
    uint32_t last = 0;  // highest zigzag position set
    while (k < 64) {
      if (avail < 21) {
        buf = load(bits);
        avail = 64 - int(bits & 7);
      }
      uint32_t e = lookup[buf >> 52];
      uint32_t n = e & 0xFF, c = e >> 8;  // n: the code and its value bits
      uint32_t size = c & 15;
      if (__builtin_expect(size == 0, 0)) {  // end of block or sixteen zeros
        bits += n;
        if (c == 0x00) break;
        buf <<= n;
        avail -= int(n);
        if (k + 16 > 64) return false;
        k += 16;
        continue;
      }
      k += c >> 4;
      if (k > 63) return false;  // a run past coefficient 63
      uint32_t b = uint32_t(buf >> (64 - n)) & ((1u << size) - 1);
      bits += n;
      buf <<= (e & 63);  // n: the entry as the shift count, shortening the chain of look-ups
      avail -= int(n);
      block_[kZigzag[k]] = kExtend[(1u << size) | b];
      last = k++;
    }
    bits_ = bits;
    if (ended()) return false;
    rows_ = kExtents[last].rows;
    cols_ = kExtents[last].cols;
    return true;
  }

  DecoderState& st_;
  const uint8_t* code_;
  size_t code_size_;
  uint8_t* picture_;
  size_t pos_ = 0;
  size_t start_ = 0;
  size_t data_end_ = 0;
  std::vector<uint8_t> data_;  // the segment's data, unstuffed, then the zero tail
  size_t data_bytes_ = 0;
  std::vector<size_t> ff_;
  size_t ff_seen_ = 0;
  size_t data_bits_ = 0;
  size_t bits_ = 0;
  int row_ = 0, column_ = 0;
  int32_t pred_[3] = {};
  bool escape_ok_ = false;
  alignas(32) int32_t steps_[2][64] = {};
  const int32_t* step_ = steps_[0];  // the steps of the last block decoded
  int32_t block_[64] = {};  // the last block decoded, natural order
  int rows_ = 1, cols_ = 1;  // rows and columns of block_ that may be non-zero
  bool avx2_ = have_avx2();
  int steps_qcx_ = -1;
  bool steps_valid_ = false;
};

#if KX_HAVE_BMI2_PATH
KX_BMI2_PATH bool run_bmi2(FastDecoder& dec, int segments) { return dec.run(segments); }
#endif

}  // namespace

bool decode_vrl(DecoderState& state, const uint8_t* code, size_t code_size, uint8_t* picture, int segments) {
  FastDecoder dec(state, code, code_size, picture);
#if KX_HAVE_BMI2_PATH
  if (have_avx2_bmi2()) return run_bmi2(dec, segments);
#endif
  return dec.run(segments);
}

}  // namespace vrl
