/*
 * Cuts one text file at a time into tokens and converts the current token into numbers, vectors
 * and names for the file readers. scan_open loads the first token; after that a value reader uses
 * the current token and calls scan_next, which skips blanks and comments, collects the next word
 * and classes it. The state is module-level, so two scans cannot overlap. Errors pass through
 * report_coded to report_error, which records the level, prints, counts and calls fatal_handler
 * when the level is fatal. A replaced handler may return, so several functions keep a return path
 * after a fatal report.
 */
#include "toolkit/scanner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/numeric.h"
#include "platform/dos/textout.h"

// A new word must go in at the same position here and in enum Keyword, because scan_next uses the
// index as the token code: "obj" is entry 32 and KW_OBJ is 32.
const char* const keyword_table[KEYWORD_COUNT] = {
    "amb",      "atr",     "att",     "back",    "blu",     "bumpmap", "cmp",
    "col",      "colormap", "cst",    "deg",     "depth",   "dif",     "dst",
    "env",      "eye",     "fram",    "frm",     "glad",    "hsv",     "image",
    "len",      "light",   "map",     "mapsize", "mapview", "mapwind", "mat",
    "mod",      "mov",     "msk",     "non",     "obj",     "opt",     "pal",
    "parts",    "plt",     "pnt",     "point",   "poly",    "prim",    "private",
    "pxn",      "pxs",     "red",     "ref",     "rfr",     "rgb",     "rln",
    "rotx",     "roty",    "rotz",    "scal",    "scr",     "shade",   "spc",
    "spot",     "star",    "stop",    "suf",     "target",  "tra",     "trp",
    "uvpoly",   "uvshade", "vec"};

int16_t token = 0;
std::string token_text;
bool scan_eof = false;
int32_t scan_line = 0;
std::string scan_file_name;
bool scan_paren = false;
int16_t error_level = 0;
int16_t error_count = 0;
int16_t report_threshold = LEVEL_WARNING;
void (*fatal_handler)(int level) = &dos::exit_program;
void (*scan_poll)() = nullptr;
void (*scan_overflow)(const char* text) = nullptr;

namespace {

// Null while no file is open; read_byte then answers EOF.
FILE* scan_fp = nullptr;

// The scanner's own texts.
const CodedMessage kScannerMessages[] = {
    {1, LEVEL_WARNING, "警告：古い規格の書式です。：%s"},
    {11, LEVEL_ERROR, "数字が必要です。"},
    {12, LEVEL_ERROR, "色情報がおかしい。"},
    {13, LEVEL_ERROR, "座標変換指定がおかしい。"},
    {14, LEVEL_ERROR, "引数の処理はできません。"},
    {15, LEVEL_ERROR, "名前（%s）が長すぎます。（３１文字まで)"},
    {16, LEVEL_ERROR, "名前（%s）がおかしい"},
    {17, LEVEL_ERROR, " %s が存在します。"},
    {18, LEVEL_ERROR, " %s がありません。"},
    {21, LEVEL_FATAL, "エンドオブファイルになりました。"},
    {22, LEVEL_FATAL, "ファイル %s がオープンできません。"},
    {23, LEVEL_FATAL, " ESC キーが押されました。"},
};
const char kMsgBadErrorCode[] = "エラーコードの誤り。( scanner )";
const char kMsgTooManyErrors[] = "エラーの数が１００を越えました。中止します。\n";

const char kNumberChars[] = "0123456789.-+Ee";

bool is_blank(int c) { return c >= 0 && c <= 32; }
bool is_ascii_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
// Signs and the point belong to words, so "-1.5" arrives as one token, and so does "a-b".
bool is_word_char(int c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.' ||
         c == '_';
}
// strchr also finds the terminating NUL of its string, so zero has to be ruled out first.
bool is_number_char(int c) { return c != 0 && std::strchr(kNumberChars, c) != nullptr; }

int read_byte() { return scan_fp ? std::getc(scan_fp) : EOF; }
void unread_byte(int c) {
  if (scan_fp && c != EOF) std::ungetc(c, scan_fp);
}
void count_line() {
  if (scan_line < INT32_MAX) ++scan_line;
}

// Prints a message text, putting `argument` (unchanged bytes) in place of its "%s".
void print_message(const char* format, const char* argument) {
  // The format never reaches printf: its own text is gathered and sent through dos::print_text,
  // while the argument goes straight to fputs so that its bytes stay as they were in the file.
  std::string text;
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      dos::print_text(stdout, text);
      text.clear();
      std::fputs(argument ? argument : "", stdout);
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      text += '%';
      ++p;
    } else {
      text += *p;
    }
  }
  dos::print_text(stdout, text);
}

// The C-locale decimal conversion of the leading number of a text.
double c_strtod(const char* text) {
  // Created on the first call and kept for the whole run. It fixes "." as the decimal point
  // whatever locale the program has set.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (c_locale == static_cast<locale_t>(0)) return std::strtod(text, nullptr);
  return strtod_l(text, nullptr, c_locale);
}

// Optional sign and decimal digits, accumulated modulo 2^16 as a 16-bit int would be.
int16_t decimal_to_i16(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  // The mask after each digit keeps the product from overflowing 32 bits. "70000" leaves 4464
  // (70000 - 65536), and "-1" becomes 0xFFFF. Conversion stops at the first non-digit, so "1e3"
  // gives 1.
  uint32_t value = 0;
  for (; is_ascii_digit(static_cast<unsigned char>(*p)); ++p)
    value = (value * 10u + static_cast<uint32_t>(*p - '0')) & 0xFFFFu;
  if (negative) value = (0x10000u - value) & 0xFFFFu;
  return dos::wrap16(value);
}

}  // namespace

int scan_open(const char* name) {
  if (scan_fp) std::fclose(scan_fp);
  scan_fp = nullptr;
  scan_line = 1;
  // Name and line are set before the open is tried, since the report of a failed open prints both.
  scan_file_name = name ? name : "";
  scan_fp = dos::open_existing(scan_file_name, "rb");
  if (!scan_fp) {
    scanner_error(22, scan_file_name.c_str());
    scan_eof = true;  // only reached when the fatal handler returns
    return 1;
  }
  // Must be cleared before scan_next, which would otherwise report error 21. If the file is empty,
  // scan_next sets it again and token still holds its earlier value, so callers test scan_eof
  // before token, as read_suf does.
  scan_eof = false;
  error_level = 0;
  error_count = 0;
  scan_next();
  return 1;
}

// Leaves error_level alone, so a reader can still judge the result after closing, as read_suf
// does.
void scan_close() {
  if (scan_fp) std::fclose(scan_fp);
  scan_fp = nullptr;
  scan_file_name.clear();
}

int scan_skip_space() {
  int c = read_byte();
  for (;;) {
    while (c != EOF && is_blank(c)) {
      if (c == '\n') count_line();
      c = read_byte();
    }
    if (c != '/') return c;
    int next = read_byte();
    if (next != '*') {
      unread_byte(next);
      return '/';
    }
    // Inside a comment; the first "*/" ends it.
    for (;;) {
      c = read_byte();
      if (c == EOF) {
        scanner_error(21, nullptr);
        return EOF;
      }
      if (c == '\n') {
        count_line();
      } else if (c == '*') {
        int after = read_byte();
        if (after == '/') break;
        unread_byte(after);
      }
    }
    c = read_byte();
  }
}

void scan_next() {
  if (scan_poll) scan_poll();
  // The end is met in two steps: the first call to reach it only sets the flag, so a file may end
  // right after its last token. Asking for another token is the error.
  if (scan_eof) {
    scanner_error(21, nullptr);
    return;
  }
  int c = scan_skip_space();
  if (c == EOF) {
    scan_eof = true;
    return;
  }
  // Cleared only once a new token is certain, which preserves the last token at the end of the
  // file.
  token_text.clear();
  if (is_word_char(c)) {
    // A run of word characters is one token, whatever its length.
    while (c != EOF && is_word_char(c)) {
      token_text.push_back(static_cast<char>(c));
      c = read_byte();
    }
    unread_byte(c);
  } else {
    token_text.push_back(static_cast<char>(c));
  }

  switch (token_text[0]) {
    case '(': token = TOKEN_LPAREN; return;
    case ')': token = TOKEN_RPAREN; return;
    case '{': token = TOKEN_LBRACE; return;
    case '}': token = TOKEN_RBRACE; return;
    default: break;
  }
  bool all_number = true;
  for (char ch : token_text)
    if (!is_number_char(static_cast<unsigned char>(ch))) all_number = false;
  if (all_number) {
    token = TOKEN_NUMBER;
    return;
  }
  const char* const* entry = find_keyword(token_text.c_str(), keyword_table, KEYWORD_COUNT);
  token = entry ? static_cast<int16_t>(entry - keyword_table) : TOKEN_NAME;
}

double scan_real() {
  double value = 0.0;
  if (token == TOKEN_NUMBER) {
    value = c_strtod(token_text.c_str());
    if (std::isinf(value) && scan_overflow) scan_overflow(token_text.c_str());
  } else {
    scanner_error(11, nullptr);
  }
  // Advances even after error 11, so a loop reading numbers, such as the vertex loop in read_prim,
  // moves past a bad token.
  scan_next();
  return value;
}

int16_t scan_int() {
  int16_t value = 0;
  if (token == TOKEN_NUMBER)
    value = decimal_to_i16(token_text.c_str());
  else
    scanner_error(11, nullptr);
  scan_next();
  return value;
}

void scan_vector(Vector& v) {
  v.x = scan_real();
  v.y = scan_real();
  v.z = scan_real();
}

void scan_name(char* buffer, size_t size) {
  // After an invalid name the buffer is left empty rather than holding a stale or
  // unterminated name.
  size_t length = token_text.size();
  // The checks look at the text and not at the token code, so a keyword such as "map" is accepted
  // as a name.
  if (length > NAME_LENGTH_MAX) {
    if (size > 0) buffer[0] = '\0';
    scanner_error(15, token_text.c_str());
  } else if (!is_valid_name(token_text.c_str())) {
    if (size > 0) buffer[0] = '\0';
    scanner_error(16, token_text.c_str());
  } else if (size > 0) {
    if (length >= size) length = size - 1;
    std::memcpy(buffer, token_text.data(), length);
    buffer[length] = '\0';
  }
  scan_next();
  // A "(" taken as the name at the very end of the file is still current: it counts as
  // a bracket, and skipping to its ")" meets the end of the file.
  if (token == TOKEN_LPAREN) {
    scanner_error(14, nullptr);
    scan_skip_to(")");
  }
}

void scan_skip_to(const char* word) {
  for (;;) {
    // Remembered beforehand because scan_eof is set after the call both when the end is first met
    // and when reading past it.
    bool was_eof = scan_eof;
    scan_next();               // past the end this is fatal
    if (was_eof) return;       // reached only when the fatal handler returns
    // The scan_eof test prevents a match on the stale text kept at the end. The token current on
    // entry is never compared; the search starts with the one after it.
    if (!scan_eof && token_text == word) break;
  }
  scan_next();
}

int is_valid_name(const char* text) {
  if (!text) return 0;
  unsigned char first = static_cast<unsigned char>(text[0]);
  // Rejects empty text too, as its first byte is NUL.
  if (!is_ascii_letter(first) && first != '_') return 0;
  for (const char* p = text + 1; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '_' && c != '.') return 0;
  }
  return 1;
}

const char* const* find_keyword(const char* text, const char* const* table, int count) {
  for (int i = 0; i < count; ++i)
    if (table[i][0] == text[0] && std::strcmp(table[i], text) == 0) return &table[i];
  return nullptr;
}

int keyword_compare(const void* a, const void* b) {
  // qsort and bsearch pass pointers to the elements, which are themselves pointers, hence the
  // extra dereference.
  return std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

void report_coded(const CodedMessage* table, size_t count, const char* bad_code_text, int code,
                  const char* argument) {
  for (size_t i = 0; i < count; ++i) {
    if (table[i].code == code) {
      report_error(table[i].level, table[i].text, argument);
      return;
    }
  }
  report_error(LEVEL_FATAL, bad_code_text, argument);
}

void scanner_error(int code, const char* argument) {
  report_coded(kScannerMessages, kMsgBadErrorCode, code, argument);
}

void report_error(int level, const char* format, const char* argument) {
  // Recorded before anything is printed or counted, so reports below report_threshold still raise
  // the level.
  if (level > error_level) error_level = static_cast<int16_t>(dos::sat16(level));
  if (level >= report_threshold) {
    dos::print_msg(stdout, "%-15s%3d : ", scan_file_name.c_str(), static_cast<int>(scan_line));
    print_message(format ? format : "", argument);
    std::fputs("\n", stdout);
  }
  if (level >= LEVEL_ERROR && error_count < INT16_MAX) ++error_count;
  // Reaching the limit turns even an ordinary error into a fatal one. The count is not reset here,
  // so if the handler returns, later reports of any level end up here again.
  if (error_count >= ERROR_LIMIT) {
    dos::print_text(stdout, kMsgTooManyErrors);
    if (level < LEVEL_FATAL) level = LEVEL_FATAL;
    if (error_level < LEVEL_FATAL) error_level = LEVEL_FATAL;
  }
  if (level >= LEVEL_FATAL) {
    // Flushed first so that the message is out before the handler ends the program.
    std::fflush(stdout);
    fatal_handler(level);
  }
}
