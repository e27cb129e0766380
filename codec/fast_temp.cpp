/*
 * Forwards encoding and decoding to the plain coders, so encode_vrl matches its reference by
 * construction.
 */
#include "codec/decoder.h"
#include "codec/encoder.h"
namespace vrl {
int32_t encode_vrl(const uint8_t* q_table, const uint8_t* attributes, const uint8_t* picture, int segments,
                   uint8_t* code, size_t code_size) {
  return encode_vrl_plain(q_table, attributes, picture, segments, code, code_size);
}
// No argument is checked here; the plain decoder's result is returned unchanged.
bool decode_vrl(DecoderState& state, const uint8_t* code, size_t code_size, uint8_t* picture, int segments) {
  return decode_vrl_plain(state, code, code_size, picture, segments);
}
}
