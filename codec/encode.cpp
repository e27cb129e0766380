// The reference VRL encoder: one step of the code format at a time.
#include <array>

#include "codec/bitmap.h"
#include "codec/encoder.h"
#include "codec/vrltables.h"

namespace vrl {
namespace {

// Turns a picture of 8x8 sample blocks into VRL code, each row of 16 macroblocks becoming one
// segment with its own head, bit string and six zero bytes. Blocks pass through the transform,
// quantisation and run/size coding into a bit writer that ORs into the current output byte. The
// encoder object lives for one call, because the table goes out only with the first segment and
// the scale last sent carries over between segments. A failure sets a sticky flag that makes the
// whole call return 0. The constants are cosines times 4096 x sqrt 2.
constexpr int32_t c1 = 5681, c2 = 5352, c3 = 4816, c5 = 3218, c6 = 2217, c7 = 1130;

// One pass of the forward transform over eight values.
void fdct8(const int32_t* x, int32_t* X) {
  int32_t s07 = x[0] + x[7], d07 = x[0] - x[7];
  int32_t s16 = x[1] + x[6], d16 = x[1] - x[6];
  int32_t s25 = x[2] + x[5], d25 = x[2] - x[5];
  int32_t s34 = x[3] + x[4], d34 = x[3] - x[4];
  int32_t a0 = s07 + s34, a3 = s07 - s34, a1 = s16 + s25, a2 = s16 - s25;
  X[0] = 4096 * (a0 + a1);
  X[4] = 4096 * (a0 - a1);
  X[2] = c2 * a3 + c6 * a2;
  X[6] = c6 * a3 - c2 * a2;
  X[1] = c1 * d07 + c3 * d16 + c5 * d25 + c7 * d34;
  X[3] = c3 * d07 - c7 * d16 - c1 * d25 - c5 * d34;
  X[5] = c5 * d07 - c1 * d16 + c7 * d25 + c3 * d34;
  X[7] = c7 * d07 - c5 * d16 + c3 * d25 - c1 * d34;
}

int clamp_step(int t) { return t < 1 ? 1 : (t > 254 ? 254 : t); }

class PlainEncoder {
 public:
  PlainEncoder(const uint8_t* table, const uint8_t* attributes, const uint8_t* picture, uint8_t* code,
               size_t code_size)
      : q_table(table), picture_(picture), buffer1(code), code_size_(code_size) {
    // Sign extension keeps bit 7 testable: 0x80 becomes -128, which still has 0x80 set and
    // compares below 16.
    for (int r = 0; r < 15; ++r)
      for (int c = 0; c < 16; ++c) attr_qf[r][c] = static_cast<int8_t>(attributes[16 * r + c]);
  }

  int32_t run(int segments) {
    for (int row = 0; row < segments && !failed_; ++row) Encode16RasterData(row);
    return failed_ ? 0 : static_cast<int32_t>(bufp1);
  }

 private:
  void Encode16RasterData(int row) {
    size_t start = bufp1;
    if (start >= kHeadSearchLimit) {  // the decoder would never find this head
      failed_ = true;
      return;
    }
    put_direct(0xFF);
    put_direct(0xF8);
    put_direct(0);  // LEN, stored at the end
    put_direct(0);
    if (store_q) {
      if (!failed_) buffer1[start + 1] = 0xFF;
      for (int i = 0; i < 128; ++i) put_direct(q_table[i]);
      store_q = false;
    }
    // Prediction restarts in each segment, but LastQCx is kept, so an unchanged scale is not sent
    // again.
    LastDC_Y = LastDC_U = LastDC_V = 0;
    null_block_run = 0;
    if (bufp1 >= code_size_) failed_ = true;
    if (failed_) return;
    buffer1[bufp1] = 0;
    bit_remain = 8;
    for (int column = 0; column < 16 && !failed_; ++column) Encode1BlockSet(column, row);
    if (failed_) return;
    // bit_remain is 8 here only if the segment wrote no bits. Otherwise the last byte, even a full
    // one, is still open and has to be closed.
    if (bit_remain < 8) {
      flush_byte();
      cnewbyte();
    }
    // LEN covers the table and the bit string but neither the four head bytes nor the six zeros
    // below. Five bytes of data give 5, padded to 6.
    uint16_t len = static_cast<uint16_t>(bufp1 - start - 4);
    if (len & 1) {
      ++len;
      cnewbyte();
    }
    for (int i = 0; i < 6; ++i) put_direct(0);
    if (failed_) return;
    buffer1[start + 2] = static_cast<uint8_t>(len >> 8);
    buffer1[start + 3] = static_cast<uint8_t>(len);
  }

  void Encode1BlockSet(int column, int row) {
    int a = attr_qf[row][column];
    if (a & 0x80) {
      ++null_block_run;
      return;
    }
    // Every macroblock is read from its own place, so one after null macroblocks is
    // taken from where the decoder puts it.
    const uint8_t* bufxp = picture_ + size_t(row) * kMacroblockRowBytes + size_t(column) * kMacroblockBytes;
    qcx = a & 15;
    // An attribute of 16 or more without bit 7 forces the scale out even when it is unchanged.
    if (a >= 16 || LastQCx != qcx) {
      vlc(0x10 + qcx, 0, 0);
      LastQCx = qcx;
    }
    for (int i = 0; i < 64; ++i) q[i] = static_cast<int16_t>(clamp_step((q_table[i] * qcx) >> 2));
    flush_null_block();
    int16_t samples[64];
    for (int offset : {0, 128, 64, 192}) {
      for (int i = 0; i < 64; ++i) samples[i] = static_cast<int16_t>(bufxp[offset + i] - 128);
      Encode1Block(samples, 0, LastDC_Y);
    }
    bufxp += 256;
    // The chroma DC step ignores the scale: a table entry of 16 gives 4 at any qcx.
    q[0] = static_cast<int16_t>(clamp_step(q_table[64] >> 2));
    for (int i = 1; i < 64; ++i) q[i] = static_cast<int16_t>(clamp_step((q_table[64 + i] * qcx) >> 2));
    for (int i = 0; i < 64; ++i) samples[i] = static_cast<int16_t>(bufxp[i] - 128);
    Encode1Block(samples, 1, LastDC_U);
    bufxp += 64;
    for (int i = 0; i < 64; ++i) samples[i] = static_cast<int16_t>(bufxp[i] - 128);
    bufxp += 64;
    Encode1Block(samples, 1, LastDC_V);
  }

  // Runs only ahead of a coded macroblock, so null macroblocks ending a row produce no code. Three
  // in a row give the symbol 0x21.
  void flush_null_block() {
    if (null_block_run > 0) {
      vlc(0x0F, 0, 0);
      vlc(((null_block_run - 1) << 4) | 1, 0, 1);
      vld(1, 1);
      null_block_run = 0;
      LastDC_Y = LastDC_U = LastDC_V = 0;
    }
  }

  void Encode1Block(const int16_t* block, int kind, int16_t& predictor) {
    int16_t coef[64];
    forward_dct(block, coef);
    int value[64];
    for (int i = 0; i < 64; ++i) value[i] = quantise(coef[i], q[i]);
    int d = value[0] - predictor;
    predictor = static_cast<int16_t>(value[0]);
    int s = category(d);
    vlc(s, kind, 0);
    vld(d, s);
    int run = 0;
    for (const RowCol& rc : zigzag_table) {
      int v = value[8 * rc.row + rc.col];
      if (v == 0) {
        ++run;
        continue;
      }
      // Long runs are split only once a non-zero value follows: 35 zeros give 0x10 twice and leave
      // a run of 3. Zeros at the block's end cost the single 0x00 below.
      while (run >= 16) {
        vlc(0x10, kind, 1);
        run -= 16;
      }
      s = category(v);
      vlc((run << 4) | s, kind, 1);
      vld(v, s);
      run = 0;
    }
    if (run > 0) vlc(0x00, kind, 1);
  }

  void vlc(int symbol, int kind, int ac) {
    // An entry holds the code left-aligned in its upper 12 bits and the length in its low 4.
    uint16_t e = huffman_table[2 * kind + ac][symbol & 0xFF];
    putbits(e & 0xFFF0, e & 15);
  }

  void vld(int v, int n) {
    if (n > 0) {
      // Negative values are sent as the low n bits of v - 1: with n = 2, 3 becomes 11 and -3
      // becomes 00.
      unsigned w = static_cast<unsigned>(v >= 0 ? v : v - 1);
      putbits(static_cast<uint16_t>(w << (16 - n)), n);
    }
  }

  // Takes the top n bits of value; the bits below them must be zero, since they would be ORed into
  // the output too. With 3 bits free and n = 5, three bits fill this byte and two open the next,
  // leaving 6 free.
  void putbits(uint16_t value, int n) {
    while (n > 0) {
      buffer1[bufp1] |= static_cast<uint8_t>(value >> (16 - bit_remain));
      if (bit_remain >= n) {
        bit_remain -= n;
        return;
      }
      value = static_cast<uint16_t>(value << bit_remain);
      n -= bit_remain;
      flush_byte();
      cnewbyte();
      bit_remain = 8;
    }
  }

  void flush_byte() {
    // Adds a zero byte after 0xFF; the caller's own cnewbyte() then opens the byte for further
    // data.
    if (buffer1[bufp1] == 0xFF) cnewbyte();
  }

  // A new zero byte, while the code stays within the bit writer's limit and the block.
  void cnewbyte() {
    if (bufp1 <= kBitWriterLimit && bufp1 + 1 < code_size_) {
      ++bufp1;
      buffer1[bufp1] = 0;
    } else {
      failed_ = true;
    }
  }

  void put_direct(uint8_t b) {
    if (bufp1 < code_size_) buffer1[bufp1++] = b;
    else failed_ = true;
  }

  const uint8_t* q_table;
  int16_t attr_qf[15][16];
  bool store_q = true;
  int LastQCx = -1;
  int qcx = 0;
  int16_t q[64] = {};
  int16_t LastDC_Y = 0, LastDC_U = 0, LastDC_V = 0;
  int null_block_run = 0;
  const uint8_t* picture_;
  uint8_t* buffer1;
  size_t code_size_;
  // While bits are written, the index of the open byte; around put_direct(), the index of the next
  // byte to store.
  size_t bufp1 = 0;
  int bit_remain = 8;
  bool failed_ = false;
};

}  // namespace

void forward_dct(const int16_t* samples, int16_t* coefficients) {
  int32_t tmp[64];
  int32_t x[8], X[8];
  for (int c = 0; c < 8; ++c) {
    for (int r = 0; r < 8; ++r) x[r] = samples[8 * r + c];
    fdct8(x, X);
    // The two shifts, 9 here and 20 below, bring a flat block of -128 to a DC of -256: -4194304
    // becomes -8192 after the columns, then -256 after the rows.
    for (int k = 0; k < 8; ++k) tmp[8 * k + c] = (X[k] + 256) >> 9;
  }
  for (int r = 0; r < 8; ++r) {
    fdct8(tmp + 8 * r, X);
    for (int k = 0; k < 8; ++k) coefficients[8 * r + k] = static_cast<int16_t>((X[k] + (1 << 19)) >> 20);
  }
}

int32_t encode_vrl_plain(const uint8_t* q_table, const uint8_t* attributes, const uint8_t* picture,
                         int segments, uint8_t* code, size_t code_size) {
  if (segments > kMaxSegments) return 0;  // rows beyond the attribute table
  PlainEncoder enc(q_table, attributes, picture, code, code_size);
  return enc.run(segments);
}

}  // namespace vrl
