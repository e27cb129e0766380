// The fast VRL encoder: the reference encoder's steps, with the quantiser steps and
// their reciprocals computed once per scale, the transform and quantisation done eight
// lanes at a time where AVX2 is present, each coded value's symbol and value bits
// taken as one word from a table by run and value, and the words sent in threes
// through a 64-bit accumulator. Its output is byte for byte that of encode_vrl_plain().
#include <array>
#include <cstring>
#include <vector>

#include "codec/bitmap.h"
#include "codec/clones.h"
#include "codec/encoder.h"
#include "codec/simd.h"
#include "codec/vrltables.h"

namespace vrl {
namespace {

// Room for the bit writer's limit, one macroblock beyond it (at most about 2 KB with
// stuffing) and the last segment's trailer.
constexpr size_t kSafeCodeBytes = 65536 + 16384;

int clamp_step(int t) { return t < 1 ? 1 : (t > 254 ? 254 : t); }

// The bit writer's words: bits to send in bits 8 and up, their count (at most 21) in
// the low byte.
constexpr uint32_t word(uint32_t bits, uint32_t count) { return bits << 8 | count; }

// The Huffman code of a symbol as a word.
uint32_t code_word(int table, int symbol) {
  uint16_t e = huffman_table[size_t(table)][size_t(symbol)];
  uint32_t len = e & 15;
  return len ? word(uint32_t(e >> (16 - len)), len) : 0;
}

// The value bits of v in its size category (v, or v - 1 when negative, cut to `size` bits).
uint32_t value_bits(int v, int size) { return uint32_t(v >= 0 ? v : v - 1) & ((1u << size) - 1); }

// A coded value's whole bits as a word: the code of its symbol, then its value bits.
// Per kind, for the DC differences, at index 512 + value, and for the AC values after
// every run of zeros 0..15, at index 16 x (512 + value) + run; values -511..511. The
// words of the small values, the ones most used, lie together.
constexpr int kValueSpan = 1024, kValueZero = 512;
struct ValueWords {
  std::array<uint32_t, kValueSpan> dc[2];
  std::array<uint32_t, 16 * kValueSpan> ac[2];
};
ValueWords make_value_words() {
  ValueWords t{};
  for (int kind = 0; kind < 2; ++kind)
    for (int v = -511; v <= 511; ++v) {
      int size = category(v);
      auto with_value = [&](uint32_t code) {
        return word((code >> 8) << size | value_bits(v, size), (code & 0xFF) + uint32_t(size));
      };
      t.dc[kind][size_t(kValueZero + v)] = with_value(code_word(2 * kind, size));
      if (v == 0) continue;
      for (int run = 0; run < 16; ++run)
        t.ac[kind][size_t(16 * (kValueZero + v) + run)] = with_value(code_word(2 * kind + 1, run << 4 | size));
    }
  return t;
}
const ValueWords kValueWords = make_value_words();

// The words of the symbols sent outside the coefficients.
struct SymbolWords {
  uint32_t scale[16];     // scale symbols 0x10..0x1F
  uint32_t escape;        // the null-run escape's DC symbol 0x0F
  uint32_t null_run[16];  // its AC symbol for runs 1..16, with the bit 1 that follows
  uint32_t zeros16[2];    // sixteen zero coefficients, per kind
  uint32_t end[2];        // end of block, per kind
};
SymbolWords make_symbol_words() {
  SymbolWords t{};
  for (int s = 0; s < 16; ++s) t.scale[s] = code_word(kLumDC, 0x10 + s);
  t.escape = code_word(kLumDC, 0x0F);
  for (int r = 0; r < 16; ++r) {
    uint32_t c = code_word(kLumAC, (r << 4) | 1);
    t.null_run[r] = word((c >> 8) << 1 | 1, (c & 0xFF) + 1);
  }
  for (int kind = 0; kind < 2; ++kind) {
    t.zeros16[kind] = code_word(2 * kind + 1, 0x10);
    t.end[kind] = code_word(2 * kind + 1, 0x00);
  }
  return t;
}
const SymbolWords kSymbolWords = make_symbol_words();

// Between zigzag positions and transposed positions (8 x column + row).
struct TransposedOrder {
  std::array<uint8_t, 64> zigzag_of;     // transposed position -> zigzag position
  std::array<uint8_t, 64> transposed_of;  // zigzag position -> transposed position
};
TransposedOrder make_transposed_order() {
  TransposedOrder o{};
  for (int k = 0; k < 64; ++k) {
    int z = kZigzagNatural[k];
    int t = 8 * (z % 8) + z / 8;
    o.zigzag_of[t] = uint8_t(k);
    o.transposed_of[k] = uint8_t(t);
  }
  return o;
}
const TransposedOrder kOrder = make_transposed_order();
const auto& kZigzagTransposed = kOrder.transposed_of;

// For byte b of a mask over transposed positions, the same positions as a zigzag mask.
using MaskTable = std::array<std::array<uint64_t, 256>, 8>;
MaskTable make_zigzag_masks() {
  MaskTable t{};
  for (int b = 0; b < 8; ++b)
    for (int v = 0; v < 256; ++v)
      for (int i = 0; i < 8; ++i)
        if (v & (1 << i)) t[b][v] |= uint64_t(1) << kOrder.zigzag_of[8 * b + i];
  return t;
}
const MaskTable kZigzagMask = make_zigzag_masks();

struct Steps {
  alignas(32) int32_t step[2][64];
  alignas(32) int32_t mult[2][64];    // ceil(2^21 / step)
  alignas(32) int32_t half_t[2][64];  // step >> 1, transposed (8 x column + row)
  alignas(32) int32_t mult_t[2][64];  // mult, transposed
  bool unit[2];                       // every step 1: the coefficients are the values
};

// The coded values of a block of coefficients kept in transposed order, each times 16,
// by the same multiply-and-shift that the AVX2 transform uses (exact for coefficients
// of the transform's range); the mask of non-zero values.
inline uint64_t quantise_prepared(const int16_t* coef_t, const int32_t* half_t, const int32_t* mult_t, int16_t* q_t) {
  uint64_t nonzero = 0;
  for (int t = 0; t < 64; ++t) {
    int32_t f = coef_t[t];
    uint32_t n = uint32_t(f < 0 ? -f : f) + uint32_t(half_t[t]);
    int32_t v = int32_t((n * uint32_t(mult_t[t])) >> 21);
    q_t[t] = int16_t(16 * (f < 0 ? -v : v));
    nonzero |= uint64_t(v != 0) << t;
  }
  return nonzero;
}

class FastEncoder {
 public:
  FastEncoder(const uint8_t* table, const uint8_t* attributes, const uint8_t* picture, uint8_t* code,
              size_t code_size)
      : table_(table), picture_(picture), out_(code), cap_(code_size), avx2_(have_avx2()) {
    for (int i = 0; i < 240; ++i) attr_[i] = int8_t(attributes[i]);
  }
  // Codes from the coefficients of a prepared picture instead of its samples.
  FastEncoder(const uint8_t* table, const uint8_t* attributes, const int16_t* coefficients, uint8_t* code,
              size_t code_size)
      : FastEncoder(table, attributes, static_cast<const uint8_t*>(nullptr), code, code_size) {
    coef_ = coefficients;
  }

  int32_t run(int segments) {
    bool store_table = true;
    for (int row = 0; row < segments; ++row) {
      if (!segment(row, store_table)) return 0;
      store_table = false;
    }
    return int32_t(pos_);
  }

 private:
  bool segment(int row, bool store_table) {
    size_t start = pos_;
    size_t head = store_table ? 132 : 4;
    if (start >= kHeadSearchLimit || start + head >= cap_) return false;
    out_[start] = 0xFF;
    out_[start + 1] = store_table ? 0xFF : 0xF8;
    if (store_table) std::memcpy(out_ + start + 4, table_, 128);
    pos_ = start + head;
    pred_[0] = pred_[1] = pred_[2] = 0;
    null_run_ = 0;
    acc_ = 0;
    room_ = 63;
    bool any_bits = false;
    for (int column = 0; column < 16; ++column) {
      int a = attr_[16 * row + column];
      if (a & 0x80) {
        ++null_run_;
        continue;
      }
      macroblock(row, column, a);
      any_bits = true;
      if (pos_ > kBitWriterLimit + 1) return false;  // a new byte past the limit
    }
    if (any_bits) {
      flush_bits();
      // The writer's last new byte: the one after the data.
      if (pos_ - 1 > kBitWriterLimit || pos_ >= cap_) return false;
    }
    size_t len = pos_ - start - 4;
    if (len & 1) {
      if (pos_ > kBitWriterLimit || pos_ + 1 >= cap_) return false;
      out_[pos_++] = 0;
      ++len;
    }
    if (pos_ + 6 > cap_) return false;
    std::memset(out_ + pos_, 0, 6);
    pos_ += 6;
    out_[start + 2] = uint8_t(len >> 8);
    out_[start + 3] = uint8_t(len);
    return true;
  }

  const Steps& steps_for(int qcx) {
    if (!have_steps_[qcx]) {
      Steps& s = steps_[qcx];
      for (int kind = 0; kind < 2; ++kind)
        for (int i = 0; i < 64; ++i) {
          int t = (kind == 1 && i == 0) ? table_[64] : table_[64 * kind + i] * qcx;
          int q = clamp_step(t >> 2);
          s.step[kind][i] = q;
          s.mult[kind][i] = int32_t(((1u << 21) + uint32_t(q) - 1) / uint32_t(q));
          int t2 = 8 * (i % 8) + i / 8;
          s.half_t[kind][t2] = q >> 1;
          s.mult_t[kind][t2] = s.mult[kind][i];
        }
      for (int kind = 0; kind < 2; ++kind) {
        s.unit[kind] = true;
        for (int i = 0; i < 64; ++i) s.unit[kind] = s.unit[kind] && s.step[kind][i] == 1;
      }
      have_steps_[qcx] = true;
    }
    return steps_[qcx];
  }

  void macroblock(int row, int column, int a) {
    size_t mb = size_t(row) * kMacroblockRowBytes + size_t(column) * kMacroblockBytes;
    int qcx = a & 15;
    if (a >= 16 || last_qcx_ != qcx) {
      put_word(kSymbolWords.scale[qcx]);
      last_qcx_ = qcx;
    }
    const Steps& s = steps_for(qcx);
    if (null_run_ > 0) {
      put_word(kSymbolWords.escape);
      put_word(kSymbolWords.null_run[null_run_ - 1]);
      null_run_ = 0;
      pred_[0] = pred_[1] = pred_[2] = 0;
    }
    for (int offset : {0, 128, 64, 192}) block(mb + offset, 0, s, pred_[0]);
    block(mb + 256, 1, s, pred_[1]);
    block(mb + 320, 1, s, pred_[2]);
  }

  // Codes the block at byte offset `at` of the picture (or of the prepared coefficients).
  void block(size_t at, int kind, const Steps& s, int& predictor) {
    // 16 x the coded values, the index of their words, in transposed order (8 x column + row).
    int16_t q[64];
    uint64_t nonzero_t;
    // Where every step is 1 the vector kernels take no steps.
    const int32_t* half_t = s.unit[kind] ? nullptr : s.half_t[kind];
    const int32_t* mult_t = s.unit[kind] ? nullptr : s.mult_t[kind];
    if (coef_) {
      nonzero_t = avx2_ ? quantise_avx2(coef_ + at, half_t, mult_t, q, 4)
                        : quantise_prepared(coef_ + at, s.half_t[kind], s.mult_t[kind], q);
    } else if (avx2_) {
      nonzero_t = fdct_quantise_avx2(picture_ + at, half_t, mult_t, q, 4);
    } else {
      int16_t in[64], coef[64];
      const uint8_t* samples = picture_ + at;
      for (int i = 0; i < 64; ++i) in[i] = int16_t(samples[i] - 128);
      forward_dct(in, coef);
      nonzero_t = 0;
      for (int i = 0; i < 64; ++i) {
        int t = 8 * (i % 8) + i / 8;
        int v = quantise(coef[i], s.step[kind][i]);
        q[t] = int16_t(16 * v);
        nonzero_t |= uint64_t(v != 0) << t;
      }
    }
    // The writer's state in locals, so that the output stores do not force reloads.
    Bits w{acc_, room_, out_ + pos_};
    int dc = q[0] >> 4;
    int d = dc - predictor;
    predictor = dc;
    // The non-zero AC values in zigzag order.
    uint64_t nonzero = 0;
    for (int b = 0; b < 8; ++b) nonzero |= kZigzagMask[b][(nonzero_t >> (8 * b)) & 0xFF];
    nonzero &= ~uint64_t(1);
    const uint32_t* words = kValueWords.ac[kind].data() + 16 * kValueZero;
    const uint8_t* order = kZigzagTransposed.data();
    // Both tables in registers: left visible, the compilers reload their addresses in
    // the loop.
    __asm__("" : "+r"(words), "+r"(order));
    uint32_t after = uint32_t(-1);  // minus the zigzag position after the last value taken
    // The word of the next value; runs of sixteen zeros before it are sent at once,
    // after the words held back.
    auto value_word = [&](uint32_t& held, uint32_t& held2) {
      uint32_t k = uint32_t(__builtin_ctzll(nonzero));
      nonzero &= nonzero - 1;
      uint32_t run = k + after;
      after = ~k;
      if (__builtin_expect(run >= 16, 0)) {
        w.put2(held, held2);
        held = held2 = 0;
        do {
          w.put(kSymbolWords.zeros16[kind]);
          run -= 16;
        } while (run >= 16);
      }
      return words[ptrdiff_t(q[order[k]]) + run];
    };
    // Words go to the writer three at a time, which shortens the chain of shifts
    // through its accumulator.
    uint32_t held = kValueWords.dc[kind][size_t(kValueZero + d)], held2 = 0;
    while (nonzero) {
      uint32_t word = value_word(held, held2);
      if (!nonzero) {
        held2 = word;
        break;
      }
      uint32_t word2 = value_word(held, word);
      w.put3(held, word, word2);
      held = 0;
      if (!nonzero) break;
      held = value_word(held, held2);
    }
    w.put3(held, held2, after != uint32_t(-64) ? kSymbolWords.end[kind] : 0);
    acc_ = w.acc;
    room_ = w.room;
    pos_ = size_t(w.out - out_);
  }

  // The bit writer: a 64-bit accumulator that sends out 64 bits at a time, with a
  // 0x00 after every 0xFF byte.
  struct Bits {
    uint64_t acc;   // the bits not yet sent in its low 63 - room bits; above them, anything
    uint32_t room;  // bits still free in acc less one, 0..63
    uint8_t* out;

    void put(uint32_t word) { put_bits(word >> 8, word & 0xFF); }
    // Two words, the first sent first.
    void put2(uint32_t first, uint32_t second) {
      uint32_t n2 = second & 0xFF;
      put_bits(uint64_t(first >> 8) << n2 | (second >> 8), (first & 0xFF) + n2);
    }
    // Three words; their counts add up in the low byte of their sum (at most 63).
    void put3(uint32_t first, uint32_t second, uint32_t third) {
      uint64_t bits = (uint64_t(first >> 8) << (second & 63) | (second >> 8)) << (third & 63) | (third >> 8);
      put_bits(bits, (first + second + third) & 0xFF);
    }
    // Sends the n (at most 63) low bits of `bits`.
    void put_bits(uint64_t bits, uint32_t n) {
      if (__builtin_expect(n <= room, 1)) {
        room -= n;
        acc = (acc << n) | bits;
        return;
      }
      // The accumulator is filled up and sent out as eight bytes; the rest of the bits
      // start the next one.
      uint32_t fit = room + 1, rest = n - fit;
      emit8((acc << fit) | (bits >> rest));
      acc = bits;
      room = 63 - rest;
    }
    void emit_byte(uint8_t b) {
      *out++ = b;
      if (b == 0xFF) *out++ = 0;
    }
    void emit8(uint64_t v) {
      // A byte is 0xFF when it and 0x01 more overflow into the next: test all at once.
      constexpr uint64_t k7F = 0x7F7F7F7F7F7F7F7Full, k01 = 0x0101010101010101ull, k80 = 0x8080808080808080ull;
      if (__builtin_expect((((v & k7F) + k01) & v & k80) == 0, 1)) {
        uint64_t be = __builtin_bswap64(v);
        std::memcpy(out, &be, 8);
        out += 8;
        return;
      }
      for (int i = 7; i >= 0; --i) emit_byte(uint8_t(v >> (8 * i)));
    }
  };

  void put_word(uint32_t word) { with_bits([&](Bits& w) { w.put(word); }); }
  template <class F>
  void with_bits(F f) {
    Bits w{acc_, room_, out_ + pos_};
    f(w);
    acc_ = w.acc;
    room_ = w.room;
    pos_ = size_t(w.out - out_);
  }

  // The bits left in the accumulator, the last byte filled up with zero bits.
  void flush_bits() {
    with_bits([](Bits& w) {
      int nbits = 63 - int(w.room);
      while (nbits >= 8) {
        nbits -= 8;
        w.emit_byte(uint8_t(w.acc >> nbits));
      }
      if (nbits > 0) w.emit_byte(uint8_t(w.acc << (8 - nbits)));
      w.room = 63;
    });
  }

  const uint8_t* table_;
  int8_t attr_[240];
  const uint8_t* picture_;
  const int16_t* coef_ = nullptr;
  uint8_t* out_;
  size_t cap_;
  size_t pos_ = 0;
  bool avx2_;
  int last_qcx_ = -1;
  int null_run_ = 0;
  int pred_[3] = {};
  uint64_t acc_ = 0;
  uint32_t room_ = 63;
  Steps steps_[16];
  bool have_steps_[16] = {};
};

int32_t run_encoder(FastEncoder& enc, int segments) { return enc.run(segments); }
#if KX_HAVE_BMI2_PATH
KX_BMI2_PATH int32_t run_encoder_bmi2(FastEncoder& enc, int segments) { return enc.run(segments); }
#endif

int32_t run_best(FastEncoder& enc, int segments) {
#if KX_HAVE_BMI2_PATH
  if (have_avx2_bmi2()) return run_encoder_bmi2(enc, segments);
#endif
  return run_encoder(enc, segments);
}

// The code of a call whose block is smaller than the safe size is made here first.
std::vector<uint8_t>& scratch() {
  static std::vector<uint8_t> s(kSafeCodeBytes);
  return s;
}

}  // namespace

int32_t encode_vrl(const uint8_t* q_table, const uint8_t* attributes, const uint8_t* picture, int segments,
                   uint8_t* code, size_t code_size) {
  if (segments > kMaxSegments) return 0;  // rows beyond the attribute table
  if (code_size >= kSafeCodeBytes) {
    FastEncoder enc(q_table, attributes, picture, code, code_size);
    return run_best(enc, segments);
  }
  std::vector<uint8_t>& s = scratch();
  FastEncoder enc(q_table, attributes, picture, s.data(), s.size());
  int32_t n = run_best(enc, segments);
  if (n <= 0 || size_t(n) > code_size) return 0;
  std::memcpy(code, s.data(), size_t(n));
  return n;
}

}  // namespace vrl

namespace vrl {

void prepare_vrl(const uint8_t* picture, int segments, int16_t* coefficients) {
  bool avx2 = have_avx2();
  size_t blocks = size_t(segments < 0 ? 0 : segments) * kMacroblockRowBytes / 64;
  for (size_t b = 0; b < blocks; ++b) {
    const uint8_t* samples = picture + 64 * b;
    int16_t* out = coefficients + 64 * b;
    if (avx2) {
      fdct_quantise_avx2(samples, nullptr, nullptr, out);  // steps of 1
      continue;
    }
    int16_t in[64], coef[64];
    for (int i = 0; i < 64; ++i) in[i] = int16_t(samples[i] - 128);
    forward_dct(in, coef);
    for (int i = 0; i < 64; ++i) out[8 * (i % 8) + i / 8] = coef[i];
  }
}

int32_t encode_vrl_prepared(const uint8_t* q_table, const uint8_t* attributes, const int16_t* coefficients,
                            int segments, uint8_t* code, size_t code_size) {
  if (segments > kMaxSegments) return 0;
  if (code_size >= kSafeCodeBytes) {
    FastEncoder enc(q_table, attributes, coefficients, code, code_size);
    return run_best(enc, segments);
  }
  std::vector<uint8_t>& s = scratch();
  FastEncoder enc(q_table, attributes, coefficients, s.data(), s.size());
  int32_t n = run_best(enc, segments);
  if (n <= 0 || size_t(n) > code_size) return 0;
  std::memcpy(code, s.data(), size_t(n));
  return n;
}

}  // namespace vrl
