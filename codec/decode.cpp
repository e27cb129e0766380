// The reference VRL decoder: one bit at a time through the code trees.
#include <cstring>

#include "codec/bitmap.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/vrltables.h"

namespace vrl {
namespace {

// A line segment's remaining macroblocks are null when fewer bits than this are left
// of its data: what remains is fill bits and the pad byte (a coded macroblock needs 46).
constexpr size_t kMinMacroblockBits = 16;

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One pass of the inverse transform over eight values, no rounding.
void idct8(const int32_t* X, int32_t* x) {
  int32_t e0 = 32 * (X[0] + X[4]), e1 = 32 * (X[0] - X[4]);
  x[0] = e0 + 44 * X[1] + 42 * X[2] + 38 * X[3] + 25 * X[5] + 17 * X[6] + 9 * X[7];
  x[1] = e1 + 38 * X[1] + 17 * X[2] - 9 * X[3] - 44 * X[5] - 42 * X[6] - 25 * X[7];
  x[2] = e1 + 25 * X[1] - 17 * X[2] - 44 * X[3] + 9 * X[5] + 42 * X[6] + 38 * X[7];
  x[3] = e0 + 9 * X[1] - 42 * X[2] - 25 * X[3] + 38 * X[5] - 17 * X[6] - 44 * X[7];
  x[4] = e0 - 9 * X[1] - 42 * X[2] + 25 * X[3] - 38 * X[5] - 17 * X[6] + 44 * X[7];
  x[5] = e1 - 25 * X[1] - 17 * X[2] + 44 * X[3] - 9 * X[5] + 42 * X[6] - 38 * X[7];
  x[6] = e1 - 38 * X[1] + 17 * X[2] + 9 * X[3] + 44 * X[5] - 42 * X[6] + 25 * X[7];
  x[7] = e0 - 44 * X[1] + 42 * X[2] - 38 * X[3] - 25 * X[5] + 17 * X[6] - 9 * X[7];
}

class PlainDecoder {
 public:
  PlainDecoder(DecoderState& state, const uint8_t* code, size_t code_size, uint8_t* picture)
      : st_(state), code_(code), code_size_(code_size), picture_(picture) {}

  bool run(int segments) {
    for (row_ = 0; row_ < segments; ++row_)
      if (Get_Line16() == -1) return false;
    return true;
  }

 private:
  int Get_Line16() {
    pred_y_ = pred_u_ = pred_v_ = 0;
    // Search the head from where the last segment's data ended.
    for (;;) {
      if (VRL_CODE >= code_size_) return -1;
      uint8_t b = code_[VRL_CODE++];
      if (b == 0xFF) break;
      if (VRL_CODE >= VRL_CODE_TOP + kHeadSearchLimit) return -1;
    }
    size_t head = VRL_CODE - 1;
    int second = direct_byte();
    int len = swap2();
    if (second == 0xFF && !failed_)
      for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 64; ++i) {
          int v = direct_byte();
          if (failed_) return -1;  // the table is cut off: entries read so far stay
          st_.qtable[k][i] = static_cast<uint16_t>(v);
        }
    // A segment whose data run past the end of the code is cut short: it fails, as the
    // macroblocks it lacks would otherwise pass for null ones.
    size_t data_end = head + 4 + static_cast<size_t>(len);
    if (failed_ || data_end < VRL_CODE || data_end > code_size_) return -1;
    data_end_ = data_end;
    Get_Flash();
    column_ = 0;
    while (column_ < 16) {
      if (unread_bits() < kMinMacroblockBits) break;  // the rest of the row is null
      if (Get_Blockset() != 0) return -1;
    }
    return 0;
  }

  size_t unread_bits() const {
    return static_cast<size_t>(getmask) + (VRL_CODE < data_end_ ? 8 * (data_end_ - VRL_CODE) : 0);
  }

  // Decodes one coded macroblock, with the null-run escape that may come before it.
  int Get_Blockset() {
    int32_t block[64];
    escape_ok_ = true;
    if (Get_Block(block, pred_y_, 0) != 0) return -1;
    escape_ok_ = false;
    if (column_ >= 16) return -1;  // the escape skipped past the row
    uint8_t* decode_buff =
        picture_ + size_t(row_) * kMacroblockRowBytes + size_t(column_) * kMacroblockBytes;
    put_block(decode_buff, block);
    for (int offset : {128, 64, 192}) {
      if (Get_Block(block, pred_y_, 0) != 0) return -1;
      put_block(decode_buff + offset, block);
    }
    if (Get_Block(block, pred_u_, 2) != 0) return -1;
    put_block(decode_buff + 256, block);
    if (Get_Block(block, pred_v_, 2) != 0) return -1;
    put_block(decode_buff + 320, block);
    ++column_;
    return 0;
  }

  static void put_block(uint8_t* dst, const int32_t* block) {
    for (int i = 0; i < 64; ++i) dst[i] = static_cast<uint8_t>(block[i]);
  }

  int Get_Block(int32_t* coefficients, int32_t& predictor, int t) {
    int s = get_code(t);
    while (s > 9) {
      if (s == 0x0F) {
        // r null macroblocks come before this one; the DC predictors restart.
        if (!escape_ok_) return -1;
        escape_ok_ = false;
        int c = get_code(t + 1);
        Get_Data(c & 15);
        column_ += (c >> 4) + 1;
        pred_y_ = pred_u_ = pred_v_ = 0;
      } else {
        st_.QCx = static_cast<int16_t>(s - 16);
      }
      s = get_code(t);
    }
    int32_t dc = Get_Data(s) + predictor;
    coefficients[0] = dc;
    predictor = dc;
    int k = 1;
    while (k < 64) {
      int c = get_code(t + 1);
      if (c == 0x00) {
        while (k < 64) coefficients[k++] = 0;
        break;
      }
      if (c == 0x10) {
        if (k + 16 > 64) return -1;  // sixteen zeros past coefficient 63
        for (int i = 0; i < 16; ++i) coefficients[k++] = 0;
        continue;
      }
      int run = c >> 4;
      if (k + run > 63) return -1;  // a run past coefficient 63
      for (int i = 0; i < run; ++i) coefficients[k++] = 0;
      coefficients[k++] = Get_Data(c & 15);
    }
    if (failed_) return -1;
    zigzag(coefficients);
    Un_Quant(coefficients, t >> 1);
    idct(coefficients);
    return 0;
  }

  static void zigzag(int32_t* coefficients) {
    int32_t tmp[64];
    for (int k = 0; k < 64; ++k) tmp[kZigzagNatural[k]] = coefficients[k];
    std::memcpy(coefficients, tmp, sizeof tmp);
  }

  void Un_Quant(int32_t* coefficients, int kind) {
    for (int i = 0; i < 64; ++i) {
      int t = (kind == 1 && i == 0) ? st_.qtable[1][0] : st_.qtable[kind][i] * st_.QCx;
      int step = clamp(t >> 2, 1, 254);
      coefficients[i] = clamp(coefficients[i] * step, -256, 255);
    }
  }

  int get_code(int tree) {
    const Node* nodes = node[tree].nodes.data();
    int n = 0;
    while (nodes[n].value == 0) n = GetBit() ? nodes[n].right : nodes[n].left;
    return nodes[n].value & 0xFF;
  }

  int Get_Data(int n) {
    if (n == 0) return 0;
    int b = GetBits(n);
    return b >= (1 << (n - 1)) ? b : b - (1 << n) + 1;
  }

  int GetBits(int n) {
    int v = 0;
    while (n-- > 0) v = 2 * v + GetBit();
    return v;
  }

  // The next bit of the segment's data; past its end the code has ended early, and
  // zero bits follow until the caller sees the failure.
  int GetBit() {
    if (getmask == 0) {
      if (VRL_CODE >= data_end_) {
        failed_ = true;
        return 0;
      }
      current_ = code_[VRL_CODE++];
      if (current_ == 0xFF) ++VRL_CODE;  // over the stuffed byte
      getmask = 8;
    }
    --getmask;
    return (current_ >> getmask) & 1;
  }

  int direct_byte() {
    if (VRL_CODE >= code_size_) {
      failed_ = true;
      return 0;
    }
    return code_[VRL_CODE++];
  }

  int swap2() {
    int hi = direct_byte();
    return (hi << 8) | direct_byte();
  }

  void Get_Flash() { getmask = 0; }

  DecoderState& st_;
  const uint8_t* code_;
  size_t code_size_;
  uint8_t* picture_;
  size_t VRL_CODE = 0;
  const size_t VRL_CODE_TOP = 0;
  size_t data_end_ = 0;
  int getmask = 0;
  uint8_t current_ = 0;
  int row_ = 0, column_ = 0;
  int32_t pred_y_ = 0, pred_u_ = 0, pred_v_ = 0;
  bool escape_ok_ = false;
  bool failed_ = false;
};

}  // namespace

void idct(int32_t* block) {
  int32_t tmp[64];
  int32_t X[8], x[8];
  for (int c = 0; c < 8; ++c) {
    for (int r = 0; r < 8; ++r) X[r] = block[8 * r + c];
    idct8(X, x);
    for (int n = 0; n < 8; ++n) tmp[8 * n + c] = clamp(x[n] >> 5, -256, 255);
  }
  for (int r = 0; r < 8; ++r) {
    idct8(tmp + 8 * r, x);
    for (int n = 0; n < 8; ++n) block[8 * r + n] = clamp(x[n] >> 6, -128, 127) + 128;
  }
}

bool decode_vrl_plain(DecoderState& state, const uint8_t* code, size_t code_size, uint8_t* picture,
                      int segments) {
  PlainDecoder dec(state, code, code_size, picture);
  return dec.run(segments);
}

}  // namespace vrl
