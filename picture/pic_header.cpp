/*
 * Parses and writes the text header of a picture, and converts pixel words to and from the two
 * colour fields. The header is a series of tokens parted by white space or brackets; its
 * statements may come in any order, a repeated one replaces the earlier, and a 0x1A byte ends it.
 * Names are held as their position in a keyword table counted from 1, which leaves 0 free for "not
 * found" and for the end of a list.
 */
#include "picture/pic_header.h"

#include <cstring>

namespace picture {

namespace {

// The order of each table fixes the codes stored in PicHeader, and the nullptr ends the search.
// Moving an entry changes what a code means.
const char* const kModNames[] = {"non", "rln", "cmp", nullptr};
const char* const kCstNames[] = {"grn", "red", "blu", "msk", "trp", "opt", nullptr};
const char* const kDstNames[] = {"col", "plt", "len", nullptr};
const char* const kStatements[] = {"mod", "pxn", "pxs", "pnt", "frm", "cst", "dst", nullptr};
// Must follow the order of kStatements.
enum { ST_MOD = 1, ST_PXN, ST_PXS, ST_PNT, ST_FRM, ST_CST, ST_DST };

bool is_bracket(int c) { return c == '{' || c == '}' || c == '(' || c == ')'; }
bool is_end(const char* token) { return token[0] == kPicEnd && token[1] == '\0'; }

// Decimal with an optional sign, kept as the low 16 bits as a 16-bit store would.
int16_t token_number(const char* token) {
  const char* p = token;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Stops at the first character that is no digit, and gives 0 when there is none. "40000" wraps
  // to -25536.
  uint16_t v = 0;
  while (*p >= '0' && *p <= '9') v = static_cast<uint16_t>(v * 10u + static_cast<unsigned>(*p++ - '0'));
  if (negative) v = static_cast<uint16_t>(0u - v);
  return static_cast<int16_t>(v);
}

// The next token, which must be there and must not be 0x1A.
bool read_value(char* token, FILE* file) { return pic_read_token(token, file) && !is_end(token); }

// A "cst" or "dst" group after its keyword: "{", pairs of a name and a width, "}".
bool read_group(FILE* file, const char* const* names, int capacity, int16_t* out_names,
                int16_t* out_widths) {
  char token[kPicTokenSize];
  if (!pic_read_token(token, file) || std::strcmp(token, "{") != 0) return false;
  int count = 0;
  bool have = false;
  for (;;) {
    have = pic_read_token(token, file);
    if (!have || is_end(token) || std::strcmp(token, "}") == 0) break;
    int name = pic_find_keyword(token, names);
    // An unknown name fails the whole group, since the token left over is not "}".
    if (name == 0) break;
    have = pic_read_token(token, file);
    if (!have || is_end(token) || std::strcmp(token, "}") == 0) break;  // width missing: dropped
    // Pairs beyond the capacity are still read, to reach the "}", but not kept.
    if (count < capacity) {
      out_names[count] = static_cast<int16_t>(name);
      out_widths[count] = token_number(token);
      ++count;
    }
  }
  // The end mark may land at index capacity, so both arrays need capacity + 1 entries.
  out_names[count] = 0;
  out_widths[count] = 0;
  return have && std::strcmp(token, "}") == 0;
}

int16_t bytes_for_bits(const int16_t* names, const int16_t* widths) {
  int sum = 0;
  for (int i = 0; names[i] != 0; ++i) sum += widths[i];
  // Rounds up to whole bytes: 16 bits give 15 / 8 + 1 = 2, and 25 give 4. An empty list gives 1,
  // because -1 / 8 is 0.
  return static_cast<int16_t>((sum - 1) / 8 + 1);
}

}  // namespace

// A bracket is a token by itself even without spaces: "cst{" gives "cst", then "{". Overlong
// tokens are cut to the buffer but consumed whole. A file that ends inside a token gives false.
bool pic_read_token(char* buffer, FILE* file) {
  int c;
  do {
    c = std::fgetc(file);
    if (c == EOF) return false;
    // Tested before the white-space test, which would otherwise skip 0x1A as a control character.
    // Nothing after it is consumed, so the binary data that follows is still unread.
    if (c == kPicEnd) {
      buffer[0] = kPicEnd;
      buffer[1] = '\0';
      return true;
    }
  } while (c <= 0x20);
  int len = 0;
  buffer[len++] = static_cast<char>(c);
  if (!is_bracket(c)) {
    for (;;) {
      c = std::fgetc(file);
      if (c == EOF) return false;
      if (c == kPicEnd || is_bracket(c)) {
        // Put back so that the next call returns it as a token of its own.
        std::ungetc(c, file);
        break;
      }
      if (c <= 0x20) break;
      if (len < kPicTokenSize - 1) buffer[len++] = static_cast<char>(c);
    }
  }
  buffer[len] = '\0';
  return true;
}

int pic_find_keyword(const char* token, const char* const* names) {
  for (int i = 0; names[i]; ++i)
    if (std::strcmp(token, names[i]) == 0) return i + 1;
  return 0;
}

int pic_parse_header(PicHeader& header, FILE* file) {
  char token[kPicTokenSize];
  // No statement is required, so those left out keep these defaults.
  header = PicHeader{};
  if (!pic_read_token(token, file) || std::strcmp(token, "image") != 0) return 0;
  for (;;) {
    if (!pic_read_token(token, file) || std::ferror(file)) return 0;
    if (is_end(token)) {
      // Worked out only here, since "cst" and "dst" may come at any point.
      header.colour_bytes = bytes_for_bits(header.cst_names, header.cst_widths);
      header.data_bytes = bytes_for_bits(header.dst_names, header.dst_widths);
      return 1;
    }
    switch (pic_find_keyword(token, kStatements)) {
      case ST_MOD: {
        if (!read_value(token, file)) return 0;
        int mod = pic_find_keyword(token, kModNames);
        if (mod == 0) return 0;
        header.mod = static_cast<int16_t>(mod);
        break;
      }
      case ST_PXN:
      case ST_PXS:
      case ST_PNT: {
        // Chosen now, while token still holds the keyword; read_value overwrites it.
        int16_t* pair = std::strcmp(token, "pxn") == 0   ? header.pxn
                        : std::strcmp(token, "pxs") == 0 ? header.pxs
                                                         : header.pnt;
        for (int i = 0; i < 2; ++i) {
          if (!read_value(token, file)) return 0;
          pair[i] = token_number(token);
        }
        break;
      }
      case ST_FRM:
        if (!read_value(token, file)) return 0;
        header.frm = token_number(token);
        break;
      case ST_CST:
        if (!read_group(file, kCstNames, kPicCstPairs, header.cst_names, header.cst_widths)) return 0;
        break;
      case ST_DST:
        if (!read_group(file, kDstNames, kPicDstPairs, header.dst_names, header.dst_widths)) return 0;
        break;
      default:
        return 0;
    }
  }
}

int pic_write_header(const PicHeader& h, FILE* file) {
  const char* mod = h.mod >= 1 && h.mod <= 3 ? kModNames[h.mod - 1] : "";
  std::fprintf(file, "image\r\nmod %s\r\n", mod);
  std::fprintf(file, "pxn %d %d\r\npxs %d %d\r\npnt %d %d\r\nfrm %d\r\n", h.pxn[0], h.pxn[1], h.pxs[0],
               h.pxs[1], h.pnt[0], h.pnt[1], h.frm);
  std::fputs("cst {\r\n", file);
  // Stops at the first code outside the table, which includes the 0 that ends a list.
  for (int i = 0; i < kPicCstPairs && h.cst_names[i] >= 1 && h.cst_names[i] <= 6; ++i)
    std::fprintf(file, "%s %d\r\n", kCstNames[h.cst_names[i] - 1], h.cst_widths[i]);
  std::fputs("}\r\ndst {\r\n", file);
  for (int i = 0; i < kPicDstPairs && h.dst_names[i] >= 1 && h.dst_names[i] <= 3; ++i)
    std::fprintf(file, "%s %d\r\n", kDstNames[h.dst_names[i] - 1], h.dst_widths[i]);
  std::fputs("}\r\n", file);
  // Must come last: the data length follows directly after this byte.
  std::fputc(kPicEnd, file);
  // The stream's error flag stays set, so one test covers all the writes above.
  return std::ferror(file) ? 0 : 1;
}

// The value is left alone when the file runs short.
bool pic_read_be16(FILE* file, uint16_t& value) {
  uint8_t b[2];
  if (std::fread(b, 1, 2, file) != 2) return false;
  value = static_cast<uint16_t>((b[0] << 8) | b[1]);
  return true;
}

bool pic_read_be32(FILE* file, uint32_t& value) {
  uint8_t b[4];
  if (std::fread(b, 1, 4, file) != 4) return false;
  value = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  return true;
}

// Extends the sign: -2 is written as FF FF FF FE.
bool pic_write_be32(FILE* file, int16_t value) {
  uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(value));
  uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v)};
  return std::fwrite(b, 1, 4, file) == 4;
}

uint32_t pic_color16_to_pixel(uint16_t colour) {
  // Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 + 7 =
  // 255, 16 becomes 132, and 0 stays 0.
  auto widen = [](uint32_t v) { return (v << 3) | (v >> 2); };
  uint32_t g = widen((colour >> 11) & 31u), r = widen((colour >> 6) & 31u), b = widen((colour >> 1) & 31u);
  return (g << 24) | (r << 16) | (b << 8) | ((colour & 1u) ? 0xFFu : 0u);
}

// Keeps the top 5 bits of each colour, and sets the mask bit only for mask bytes from 251 up.
// Pixel 0xFF0000FF gives 0xF801.
uint16_t pic_pixel_to_color16(uint32_t pixel) {
  uint32_t g = pixel >> 27, r = (pixel >> 19) & 31u, b = (pixel >> 11) & 31u;
  return static_cast<uint16_t>((g << 11) | (r << 6) | (b << 1) | ((pixel & 0xFFu) > 250 ? 1u : 0u));
}

// Bit 7 alone decides the mask; the run bits below it are ignored.
uint32_t pic25_word_to_pixel(uint32_t word) { return (word & 0xFFFFFF00u) | ((word & 0x80u) ? 0xFFu : 0u); }

// Any mask byte from 128 up keeps the bit, unlike the 16-bit colour: 200 counts as set here but
// not there.
uint32_t pic25_pixel_to_word(uint32_t pixel) { return pixel & 0xFFFFFF80u; }

}  // namespace picture
