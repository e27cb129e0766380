/*
 * Converts the system's UTF-8 texts to the output charset and writes them. Both printing functions
 * go through encode_text, which asks output_charset() on every call. A forced choice comes first;
 * otherwise the environment is examined once and the answer kept until a reset.
 */
#include "platform/dos/textout.h"

#include <iconv.h>
#include <langinfo.h>
#include <clocale>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

namespace dos {
namespace {

std::optional<Charset> forced;
std::optional<Charset> from_env;

// Case, '-' and '_' are dropped before comparing, so "Shift_JIS" and "shift-jis" both become
// "shiftjis".
bool names_cp932(const char* s) {
  if (!s) return false;
  std::string v;
  for (const char* p = s; *p; ++p) {
    char c = *p;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != '-' && c != '_') v += c;
  }
  return v == "cp932" || v == "shiftjis" || v == "sjis" || v == "windows31j" || v == "ms932";
}

Charset detect() {
  const char* env = std::getenv("KX3D_CHARSET");
  // Any non-empty value settles the matter: an unknown name means UTF-8, and the locale is not
  // consulted.
  if (env && *env) return names_cp932(env) ? Charset::Cp932 : Charset::Utf8;
  // The locale's codeset as the environment sets it, without changing this process's locale.
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* n : names) {
    const char* v = std::getenv(n);
    // The first non-empty variable decides alone, even when it names no codeset.
    if (!v || !*v) continue;
    const char* dot = std::strchr(v, '.');
    if (!dot) return Charset::Utf8;
    std::string cs(dot + 1);
    cs = cs.substr(0, cs.find('@'));
    return names_cp932(cs.c_str()) ? Charset::Cp932 : Charset::Utf8;
  }
  return Charset::Utf8;
}

std::string to_cp932(std::string_view utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  // Without a converter the text goes out unconverted rather than being lost.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
  std::string out;
  std::string in(utf8);
  char* ip = in.data();
  size_t il = in.size();
  char buf[256];
  while (il > 0) {
    char* op = buf;
    size_t ol = sizeof buf;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    out.append(buf, static_cast<size_t>(op - buf));
    if (r == static_cast<size_t>(-1)) {
      // The 256-byte buffer is full. iconv has already moved ip and il past what it converted, so
      // the loop simply resumes.
      if (errno == E2BIG) continue;
      // An unconvertible or broken sequence: one '?' for the character, then go on.
      out += '?';
      ++ip;
      --il;
      // Skips the continuation bytes (10xxxxxx), so a three-byte character gives one '?', not
      // three.
      while (il > 0 && (static_cast<unsigned char>(*ip) & 0xC0) == 0x80) { ++ip; --il; }
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

Charset output_charset() {
  if (forced) return *forced;
  if (!from_env) from_env = detect();
  return *from_env;
}

void set_output_charset(Charset c) { forced = c; }

void reset_output_charset() {
  forced.reset();
  from_env.reset();
}

std::string encode_text(std::string_view utf8) {
  if (output_charset() == Charset::Utf8) return std::string(utf8);
  // Message formats repeat; keep each conversion once.
  static std::map<std::string, std::string, std::less<>> cache;
  auto it = cache.find(utf8);
  if (it != cache.end()) return it->second;
  std::string enc = to_cp932(utf8);
  // Beyond 4096 entries texts are still converted, just no longer kept, which bounds the memory.
  if (cache.size() < 4096) cache.emplace(std::string(utf8), enc);
  return enc;
}

void print_text(FILE* out, std::string_view utf8) {
  std::string enc = encode_text(utf8);
  std::fwrite(enc.data(), 1, enc.size(), out);
}

// Encoding the format leaves its directives intact, since no CP932 trail byte has the value of
// '%'. The result is vfprintf's count, in encoded bytes.
int print_msg(FILE* out, const char* utf8_format, ...) {
  std::string fmt = encode_text(utf8_format);
  va_list ap;
  va_start(ap, utf8_format);
  int n = std::vfprintf(out, fmt.c_str(), ap);
  va_end(ap);
  return n;
}

}  // namespace dos
