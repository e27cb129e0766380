// The text header of the maker's PIC picture format and the colour words of its two
// record layouts.
//
// The header is ASCII tokens ended by the byte 0x1A: "image", then statements in any
// order ("mod", "pxn", "pxs", "pnt", "frm", and the groups "cst" and "dst" of name and
// width pairs). A 4-byte big-endian data length and the run records follow it.
#pragma once
#include <cstdint>
#include <cstdio>

namespace picture {

constexpr char kPicEnd = 0x1A;          // ends the header, and is a token by itself
constexpr int kPicTokenSize = 256;      // a token keeps at most 255 characters
constexpr int kPicCstPairs = 31;        // the parsed header keeps at most 31 "cst" pairs
constexpr int kPicDstPairs = 3;         // and 3 "dst" pairs; further pairs are read and dropped

// Values of the "mod" word, the "cst" names and the "dst" names (1-based).
enum PicMod : int16_t { PIC_MOD_NON = 1, PIC_MOD_RLN = 2, PIC_MOD_CMP = 3 };
enum PicCst : int16_t { PIC_GRN = 1, PIC_RED, PIC_BLU, PIC_MSK, PIC_TRP, PIC_OPT };
enum PicDst : int16_t { PIC_COL = 1, PIC_PLT, PIC_LEN };

struct PicHeader {
  int16_t mod = 0;
  int16_t pxn[2] = {};
  int16_t pxs[2] = {};
  int16_t pnt[2] = {};
  int16_t frm = 0;
  int16_t cst_names[kPicCstPairs + 1] = {};  // zero-terminated
  int16_t cst_widths[kPicCstPairs + 1] = {};
  int16_t dst_names[kPicDstPairs + 1] = {};  // zero-terminated
  int16_t dst_widths[kPicDstPairs + 1] = {};
  int16_t colour_bytes = 0;
  int16_t data_bytes = 0;
};

// Reads one header token into buffer (kPicTokenSize bytes, NUL-terminated); false at the
// end of the file. Bytes up to 0x20 separate tokens; "{", "}", "(", ")" and 0x1A stand
// alone. A longer token is read whole and its first 255 characters kept.
bool pic_read_token(char* buffer, FILE* file);

// 1-based position of token in a null-terminated list of names, 0 when absent.
int pic_find_keyword(const char* token, const char* const* names);

// Parses the header from the file's position up to and including 0x1A; 1 or 0.
int pic_parse_header(PicHeader& header, FILE* file);

// Writes the text header, 0x1A included; 1 unless the file's error flag is set.
int pic_write_header(const PicHeader& header, FILE* file);

// Big-endian numbers; false when the file ends first.
bool pic_read_be16(FILE* file, uint16_t& value);
bool pic_read_be32(FILE* file, uint32_t& value);
// Writes a 16-bit value as a 4-byte big-endian number with its sign extended.
bool pic_write_be32(FILE* file, int16_t value);

// 16-bit colour word (green 15..11, red 10..6, blue 5..1, transparent 0) and pixel word
// (green, red, blue, mask from high to low byte).
uint32_t pic_color16_to_pixel(uint16_t colour);
uint16_t pic_pixel_to_color16(uint32_t pixel);
// 32-bit record (green, red, blue bytes, mask bit 7, run 6..0) and pixel word.
uint32_t pic25_word_to_pixel(uint32_t word);
uint32_t pic25_pixel_to_word(uint32_t pixel);  // run bits clear

}  // namespace picture
