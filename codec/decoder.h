// The VRL decoder: VRL code into a YYUV picture, one line segment per macroblock row.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vrl {

// What the decoder keeps from call to call: the base quantisation table of the last
// table segment and the quantiser scale last set.
struct DecoderState {
  uint16_t qtable[2][64] = {};
  int16_t QCx = 0;
};

// Decodes `segments` line segments from `code` (code_size bytes) into `picture`
// (at least segments x 6,144 bytes). True when all were decoded; false when a head is
// missing, the code ends early (also where a segment's length runs past the end of the
// code: only the zero bytes after the last segment may be missing) or is not well
// formed. Rows decoded before stay written;
// null macroblocks leave their picture bytes as they were. Nothing outside the two
// blocks is read or written.
bool decode_vrl(DecoderState& state, const uint8_t* code, size_t code_size, uint8_t* picture, int segments);

// The same decoder written bit by bit over the code trees: the reference that
// decode_vrl must match exactly, results and picture bytes alike.
bool decode_vrl_plain(DecoderState& state, const uint8_t* code, size_t code_size, uint8_t* picture,
                      int segments);

// The inverse transform, in place: coefficients (natural order, -256..255) to samples 0..255.
void idct(int32_t* block);

}  // namespace vrl
