#include "modelconv/settings.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "modelconv/messages.h"
#include "platform/dos/files.h"
#include "platform/dos/numeric.h"
#include "platform/dos/textout.h"
#include "toolkit/filenames.h"
#include "toolkit/usage.h"

namespace modelconv {
namespace {

// True when text begins with prefix, ASCII case ignored.
bool starts_with_nocase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    if (!*text) return false;
    if (std::tolower(static_cast<unsigned char>(*text)) !=
        std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  }
  return true;
}

// The decimal value of a prefix option: optional blanks and sign, then the leading
// digits (none give 0), kept as a 16-bit integer as the DOS conversion did.
int16_t read_decimal16(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) v = (v * 10 + static_cast<uint32_t>(*p - '0')) & 0xFFFF;
  return dos::wrap16(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
}

// The value in C integer notation (decimal, 0x hexadecimal, leading-0 octal); values
// beyond the long range saturate, which every range test then refuses.
long read_c_integer(const char* p) {
  errno = 0;
  return std::strtol(p, nullptr, 0);
}

// The value of a prefix option: right after the prefix, one '=' skipped.
const char* prefix_value(const char* arg, const char* prefix) {
  const char* p = arg + 1 + std::strlen(prefix);
  if (*p == '=') ++p;
  return p;
}

[[noreturn]] void value_error() { toolkit::error_exit(0, msg::OPTION_VALUE_ERROR); }

bool parse_bound(const char* arg, const char* name, int16_t& setting) {
  if (!starts_with_nocase(arg + 1, name)) return false;
  int16_t v = read_decimal16(prefix_value(arg, name));
  if (v < 0 || v > 63) value_error();
  setting = v;
  return true;
}

bool parse_weight(const char* arg, const char* name, int16_t& setting) {
  if (!starts_with_nocase(arg + 1, name)) return false;
  long v = read_c_integer(prefix_value(arg, name));
  if (v < 0 || v > 0x7FFF) value_error();
  setting = static_cast<int16_t>(v);
  return true;
}

}  // namespace

int32_t ramp_level(uint32_t weight_sum, int icm) {
  if (weight_sum > 0xFFFF) weight_sum = 0xFFFF;
  return static_cast<int32_t>((weight_sum << icm) / 65534u);
}

void tarvock_parse_option(TarvockSettings& s, const char* arg) {
  if (dos::iequals(arg, "--debug")) {
    s.debug_mode = true;
    dos::print_msg(stderr, msg::DEBUG_MODE);
    return;
  }
  if (dos::iequals(arg, "-kx3d-pa")) {
    s.preview_on = true;
    s.view_mode = 0;
    dos::print_msg(stderr, msg::PREVIEW_PA);
    return;
  }
  if (dos::iequals(arg, "-kx3d-pe") || dos::iequals(arg, "-kx3d")) {
    s.preview_on = true;
    s.view_mode = 1;
    dos::print_msg(stderr, msg::PREVIEW_PE);
    return;
  }
  if (dos::iequals(arg, "-agd")) {
    s.output_format = OUTPUT_AGD;
    dos::print_msg(stderr, msg::AGD_FORMAT);
    return;
  }
  if (starts_with_nocase(arg + 1, "icm")) {
    int16_t v = read_decimal16(prefix_value(arg, "icm"));
    if (v != 0 && (v < 3 || v > 6)) value_error();
    s.ICM = v;
    if (v == 0)
      dos::print_msg(stderr, msg::INDEX_MODE);
    else
      dos::print_msg(stderr, msg::IC_MODE, v, 9 - v);
    return;
  }
  if (parse_bound(arg, "cmax", s.cmax) || parse_bound(arg, "cmin", s.cmin) ||
      parse_bound(arg, "imax", s.imax) || parse_bound(arg, "imin", s.imin) ||
      parse_weight(arg, "amb", s.amb) || parse_weight(arg, "dif", s.dif) ||
      parse_weight(arg, "spc", s.spc))
    return;

  char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(arg[0] ? arg[1] : 0)));
  const char* rest = arg[0] && arg[1] ? arg + 2 : "";
  switch (letter) {
    case '?':
      toolkit::print_usage();
    case 'o':
      if (!toolkit::names_output_file(rest)) toolkit::error_exit(0, msg::UNKNOWN_OPTION);
      s.geometry_name = toolkit::replace_ext(rest, ".AGC");
      s.palette_name = toolkit::replace_ext(rest, ".COL");
      return;
    case 's': {
      long n = read_c_integer(rest);
      if (n < 1 || n > 32768) value_error();
      s.given_scale = static_cast<double>(n) / 32768.0;
      dos::print_msg(stderr, msg::GIVEN_SCALE, n);
      return;
    }
    case 'z':
      s.scale_file_name = *rest ? rest : "scale.dat";
      dos::print_msg(stderr, msg::SCALE_FILE, s.scale_file_name.c_str());
      return;
    default:
      toolkit::error_exit(0, msg::UNKNOWN_OPTION);
  }
}

void apply_option_defaults(TarvockSettings& s) {
  const int icm = s.ICM;
  const int c_bits = 9 - icm;
  if (s.cmin < 0) s.cmin = 1;
  if (s.cmax < 0) s.cmax = static_cast<int16_t>((1 << c_bits) - 1);
  if (s.imin < 0) s.imin = 0;
  if (s.imax < 0) s.imax = static_cast<int16_t>((1 << icm) - 1);
  if (s.output_format == OUTPUT_AGD) {
    s.amb = 0x1000;
    s.dif = 0x6fff;
    s.spc = 0x7fff;
  }

  // Empty ranges leave no room for any colour.
  if (s.cmin > s.cmax || s.imin > s.imax) value_error();
  // Bounds that would put an entry outside the palette or an I or C outside its bits.
  if (icm == 0) {
    // Index mode: the index is C alone; entry 0 is black and I must stay 0.
    if (s.cmin < 1 || s.imin != 0 || s.imax != 0) value_error();
  } else {
    const int c_top = (1 << c_bits) - 1;
    const int i_top = (1 << icm) - 1;
    if (s.cmax > c_top || s.cmin > c_top || s.imax > i_top || s.imin > i_top) value_error();
    // A shaded attribute's colour word takes the I of full diffuse light.
    uint32_t lit = static_cast<uint16_t>(s.amb) + static_cast<uint32_t>(static_cast<uint16_t>(s.dif));
    if (ramp_level(lit, icm) > i_top) value_error();
  }
}

}  // namespace modelconv
