// The VRL encoder: a YYUV picture of 1..15 macroblock rows into VRL code, steered by
// a 128-byte base quantisation table and a 240-byte attribute table.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vrl {

// The bit writer starts new bytes only up to this offset of the code.
constexpr size_t kBitWriterLimit = 65500;
// The decoder looks for a line segment head no further than this many bytes from the start.
constexpr size_t kHeadSearchLimit = 65530;
constexpr int kMaxSegments = 15;  // rows of the attribute table

// Codes `segments` (0..15) macroblock rows of `picture` (at least segments x 6,144 bytes)
// into `code` (code_size bytes). Returns the number of code bytes, or 0 when the code
// would pass the bit writer's limit, would put a segment head beyond the decoder's
// search, or does not fit `code_size`; nothing is written outside the code block.
int32_t encode_vrl(const uint8_t* q_table, const uint8_t* attributes, const uint8_t* picture, int segments,
                   uint8_t* code, size_t code_size);

// The same coder written step by step, byte by byte: the reference that encode_vrl's
// output must match exactly.
int32_t encode_vrl_plain(const uint8_t* q_table, const uint8_t* attributes, const uint8_t* picture,
                         int segments, uint8_t* code, size_t code_size);

// The transform of a picture kept for coding it at several levels: the coefficients of
// every block of `segments` macroblock rows, each block's 64 in transposed order
// (8 x column + row), at the block's own offset in the picture (segments x 6,144 entries).
void prepare_vrl(const uint8_t* picture, int segments, int16_t* coefficients);
// encode_vrl() of the picture whose coefficients prepare_vrl() kept: the same bytes.
int32_t encode_vrl_prepared(const uint8_t* q_table, const uint8_t* attributes, const int16_t* coefficients,
                            int segments, uint8_t* code, size_t code_size);

// The forward transform of one 8 x 8 block of samples (each a picture byte minus 128),
// natural order in and out.
void forward_dct(const int16_t* samples, int16_t* coefficients);

// Coded value of a coefficient under a quantiser step: rounded to nearest, halves
// away from zero.
inline int quantise(int f, int step) {
  int h = step / 2;
  return f >= 0 ? (f + h) / step : (f - h) / step;
}

// Size category of a value: the smallest i of 0..9 with |v| < 2^i.
inline int category(int v) {
  unsigned a = static_cast<unsigned>(v < 0 ? -v : v);
  return a ? 32 - __builtin_clz(a) : 0;
}

}  // namespace vrl
