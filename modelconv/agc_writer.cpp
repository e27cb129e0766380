/*
 * Collects 16-bit words into packets and writes each one out when it is full, when the kind
 * changes or at the close. Word 0 of the buffer is the header, with the kind in its high byte and
 * the word count in its low byte. count is the next free index, header included, and 0 means no
 * open packet. Call agc_open first, agc_begin_packet before any word, and agc_close last.
 */
#include "modelconv/agc_writer.h"

#include "platform/dos/numeric.h"
#include "platform/dos/textout.h"

namespace modelconv {

bool agc_open(AgcWriter& w, std::string_view name) {
  if (!w.file.open(name)) return false;
  w.bytes = 0;
  w.count = 0;
  w.limit = 0;
  w.buffer[0] = 0;
  // Holds the place of the byte total, which agc_close fills in; w.bytes does not count these four
  // bytes.
  w.file.put_u32le(0);
  return true;
}

void agc_begin_packet(AgcWriter& w, uint16_t kind, int16_t limit) {
  const uint16_t header = static_cast<uint16_t>(kind << 8);
  // An open packet of the same kind simply goes on, with the limit it already has.
  if (w.count > 0 && (w.buffer[0] & 0xFF00) == header) return;
  agc_flush(w);
  // The buffer holds the end word behind at most 255 words.
  w.limit = limit < 1 ? 1 : limit > 254 ? 254 : limit;
  w.buffer[0] = header;
  w.count = 1;
}

void agc_put_word(AgcWriter& w, uint16_t word) {
  if (w.count >= w.limit) {
    // agc_flush clears the limit, so it is saved first. The kind survives in word 0, and count
    // restarts at 1 to keep that word for the header.
    const int16_t limit = w.limit;
    agc_flush(w);
    w.limit = limit < 1 ? 1 : limit;
    w.count = 1;
  }
  w.buffer[w.count++] = word;
}

void agc_put_color(AgcWriter& w, uint16_t word) { agc_put_word(w, word); }

void agc_vertex_words(const Vector& point, uint16_t out[3]) {
  const double c[3] = {point.y, point.z, point.x};
  for (int k = 0; k < 3; ++k)
    out[k] = static_cast<uint16_t>(dos::wrap16(dos::trunc_to_i32(c[k])));
}

void agc_put_vertex(AgcWriter& w, const Vector& point) {
  const double c[3] = {point.y, point.z, point.x};
  int32_t whole[3];
  int16_t word[3];
  for (int k = 0; k < 3; ++k) {
    whole[k] = dos::trunc_to_i32(c[k]);
    word[k] = dos::wrap16(whole[k]);
  }
  if (w.debug) {
    dos::print_msg(stderr, "Vector : %g %g %g\n", c[0], c[1], c[2]);
    dos::print_msg(stderr, "(long) : %ld %ld %ld\n", static_cast<long>(whole[0]),
                   static_cast<long>(whole[1]), static_cast<long>(whole[2]));
    dos::print_msg(stderr, "(short): %d %d %d\n", word[0], word[1], word[2]);
    dos::print_msg(stderr, "(short): %04x %04x %04x\n", static_cast<uint16_t>(word[0]),
                   static_cast<uint16_t>(word[1]), static_cast<uint16_t>(word[2]));
  }
  for (int16_t v : word) agc_put_word(w, static_cast<uint16_t>(v));
}

void agc_normal_words(const Vector& normal, uint16_t out[3]) {
  Vector n;
  vec_normalize(n, normal);
  // Normalizing first lets callers pass any non-zero length: (0, 2, 0) becomes the words 32767, 0,
  // 0 in y, z, x order.
  const double c[3] = {n.y * 32767.0, n.z * 32767.0, n.x * 32767.0};
  for (int k = 0; k < 3; ++k)
    out[k] = static_cast<uint16_t>(dos::wrap16(dos::trunc_to_i32(c[k])));
}

void agc_put_normal(AgcWriter& w, const Vector& normal) {
  uint16_t word[3];
  agc_normal_words(normal, word);
  for (uint16_t v : word) agc_put_word(w, v);
}

void agc_flush(AgcWriter& w) {
  const int n = w.count;
  if (n <= 0) return;
  w.buffer[n] = AGC_END_WORD;
  // The count includes the header but not the end word or the padding.
  w.buffer[0] = static_cast<uint16_t>((w.buffer[0] & 0xFF00) | (n & 0xFF));
  int words = n + 1;
  // Pads to a multiple of four bytes: count 13 gives 14 words, while count 14 gives 15 and one
  // zero word.
  if (words % 2) w.buffer[words++] = 0;
  uint8_t bytes[sizeof w.buffer];
  for (int i = 0; i < words; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(w.buffer[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(w.buffer[i] >> 8);
  }
  w.file.write(bytes, static_cast<size_t>(words) * 2);
  w.bytes += static_cast<uint32_t>(words * 2);
  w.count = 0;
  w.limit = 0;
}

bool agc_close(AgcWriter& w) {
  // Must come before the total is written, as it adds the last packet to w.bytes.
  agc_flush(w);
  w.file.seek(0);
  w.file.put_u32le(w.bytes);
  return w.file.commit();
}

}  // namespace modelconv
