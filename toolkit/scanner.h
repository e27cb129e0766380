// The text tokeniser shared by the SUF, ATR and FRM readers, its value readers and the
// one error reporter of all text readers.
//
// One file is scanned at a time; the state below is module-level. The scanner always
// holds one token of look-ahead: after scan_open and after every reader step, `token`
// and `token_text` describe the next token not yet consumed. At the end of the file
// `scan_eof` is set and `token` / `token_text` keep the last token read.
//
// Files are read byte by byte: bytes 0..32 are blanks (so CR, LF, tab, NUL and 0x1A all
// separate tokens), "/* ... */" is a comment (not nested), a run of letters, digits and
// "+-._" is one word however long it is, and any other byte (including each byte of a
// Shift-JIS character) is a one-character token. Names are limited to 31 characters by
// scan_name; a number is read with all its digits.
//
// Every report goes to the standard output as "<file name><line> : <message>". A
// report of level 20, or the 100th report of level 10 or more in one file, calls
// `fatal_handler` (by default the program ends with exit code 20).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/vecmat.h"

// --- token codes ---
// 0..65: keywords, the index into keyword_table.
inline constexpr int16_t TOKEN_NUMBER = 100;  // a word made only of "0123456789.-+Ee"
inline constexpr int16_t TOKEN_NAME = 101;    // any other word or single character
inline constexpr int16_t TOKEN_LPAREN = 200;  // "("
inline constexpr int16_t TOKEN_RPAREN = 201;  // ")"
inline constexpr int16_t TOKEN_LBRACE = 202;  // "{"
inline constexpr int16_t TOKEN_RBRACE = 203;  // "}"

// Keyword codes, in the order of keyword_table. The readers test these by number, so
// the order and the count are part of the file formats.
enum Keyword : int16_t {
  KW_AMB, KW_ATR, KW_ATT, KW_BACK, KW_BLU, KW_BUMPMAP, KW_CMP, KW_COL, KW_COLORMAP,
  KW_CST, KW_DEG, KW_DEPTH, KW_DIF, KW_DST, KW_ENV, KW_EYE, KW_FRAM, KW_FRM, KW_GLAD,
  KW_HSV, KW_IMAGE, KW_LEN, KW_LIGHT, KW_MAP, KW_MAPSIZE, KW_MAPVIEW, KW_MAPWIND,
  KW_MAT, KW_MOD, KW_MOV, KW_MSK, KW_NON, KW_OBJ, KW_OPT, KW_PAL, KW_PARTS, KW_PLT,
  KW_PNT, KW_POINT, KW_POLY, KW_PRIM, KW_PRIVATE, KW_PXN, KW_PXS, KW_RED, KW_REF,
  KW_RFR, KW_RGB, KW_RLN, KW_ROTX, KW_ROTY, KW_ROTZ, KW_SCAL, KW_SCR, KW_SHADE,
  KW_SPC, KW_SPOT, KW_STAR, KW_STOP, KW_SUF, KW_TARGET, KW_TRA, KW_TRP, KW_UVPOLY,
  KW_UVSHADE, KW_VEC
};

inline constexpr int KEYWORD_COUNT = 66;
// The 66 lower-case keywords in byte order; a keyword's code is its index.
extern const char* const keyword_table[KEYWORD_COUNT];

// --- sizes and limits ---
inline constexpr size_t NAME_LENGTH_MAX = 31;  // the longest name scan_name takes
inline constexpr size_t NAME_SIZE = 32;        // buffers filled by scan_name
inline constexpr int ERROR_LIMIT = 100;        // errors of level 10+ per file

// --- report levels ---
inline constexpr int16_t LEVEL_WARNING = 1;
inline constexpr int16_t LEVEL_NOTE = 3;    // a note of the SUF reader
inline constexpr int16_t LEVEL_ERROR = 10;  // readers reject their result at this level
inline constexpr int16_t LEVEL_FATAL = 20;  // ends the program (exit code 20)

// --- scanner state ---
extern int16_t token;                      // code of the current token
extern std::string token_text;             // its text, the whole word
extern bool scan_eof;                      // the end of the file was met
// Current line: 1 after scan_open, plus one for every line feed skipped. Saturates
// rather than wrapping on absurdly long files.
extern int32_t scan_line;
extern std::string scan_file_name;  // name given to scan_open; empty when none is open
extern bool scan_paren;             // the current statement's "(" was present
extern int16_t error_level;         // highest level reported (readers may reset it)
extern int16_t error_count;         // reports of level 10+ since scan_open
extern int16_t report_threshold;    // reports of at least this level are printed (1)
// Called with the level of a fatal report; initially dos::exit_program.
extern void (*fatal_handler)(int level);
// Called before every token is read when set; initially none.
extern void (*scan_poll)();
// Called by scan_real, before it advances (so a report names the number's line), with
// the text of a number whose value does not fit a double; initially none, and the value
// is then the infinity the conversion gives.
extern void (*scan_overflow)(const char* text);

// --- scanning ---
// Opens the file (binary, through the DOS name rules), sets line 1, clears scan_eof,
// error_level and error_count and reads the first token. A file that cannot be opened
// is scanner error 22 (fatal). Returns 1. A file still open is closed first.
int scan_open(const char* name);
// Closes the file and empties scan_file_name.
void scan_close();
// Reads the next token, or sets scan_eof at the end of the file. Called when scan_eof
// is already set it is scanner error 21 (fatal).
void scan_next();
// Skips blanks and comments; returns the first byte of the next token, or EOF.
int scan_skip_space();

// --- value readers (each advances one token per value) ---
// The leading number of a TOKEN_NUMBER's text (C locale); otherwise error 11 and 0.
double scan_real();
// As scan_real with the decimal integer conversion, cut to 16 bits.
int16_t scan_int();
// Three scan_real calls into x, y, z.
void scan_vector(Vector& v);
// Reads an identifier into buffer. Error 15 (longer than 31 characters, reported with
// the whole text) or 16 (not a valid name) leaves the buffer empty. Then advances one token; a "(" after the name is
// error 14 and is skipped up to and past the next ")".
// The buffer holds `size` bytes; a name is at most 31 characters, so 32 suffice (a
// smaller buffer gets the name cut to fit).
void scan_name(char* buffer, size_t size);
template <size_t N>
inline void scan_name(char (&buffer)[N]) {
  static_assert(N >= NAME_SIZE, "a name buffer holds 31 characters and a NUL");
  scan_name(buffer, N);
}
// Advances until token_text equals word, then once more.
void scan_skip_to(const char* word);

// 1 when text starts with an ASCII letter or "_" and goes on with letters, digits, "_"
// and "."; otherwise 0.
int is_valid_name(const char* text);
// Linear search over count entries, case-sensitive; the matching entry or nullptr.
const char* const* find_keyword(const char* text, const char* const* table, int count);
// Byte-wise comparison of the strings that two keyword_table entries point to
// (a bsearch/qsort comparator).
int keyword_compare(const void* a, const void* b);

// --- error reporting ---
// Reports scanner error `code` (1, 11..18, 21..23) with its level and message;
// any other code is reported as a fatal "wrong error code".
void scanner_error(int code, const char* argument);
// One entry of a reader's message table: error code, level and text.
struct CodedMessage {
  int code;
  int16_t level;
  const char* text;
};
// Reports the entry of `table` (count entries) with `code`; an unknown code is
// reported as a fatal `bad_code_text`.
void report_coded(const CodedMessage* table, size_t count, const char* bad_code_text, int code,
                  const char* argument);
template <size_t N>
void report_coded(const CodedMessage (&table)[N], const char* bad_code_text, int code,
                  const char* argument) {
  report_coded(table, N, bad_code_text, code, argument);
}
// The common reporter. `format` is a message text (UTF-8, from a program's message
// table) that may hold one "%s", which takes `argument` (bytes passed unchanged).
void report_error(int level, const char* format, const char* argument);
