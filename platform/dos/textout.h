// Output of the system's own texts. Message tables hold UTF-8; every text goes out
// through these functions, which encode it as Shift-JIS (CP932) or leave it UTF-8.
// Bytes that come from input (names, paths) are passed as printf arguments and are
// never re-encoded.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace dos {

enum class Charset { Utf8, Cp932 };

// KX3D_CHARSET=cp932, or a Shift-JIS/CP932 locale codeset, selects CP932; else UTF-8.
Charset output_charset();
// Overrides the choice (tests); reset_output_charset() goes back to the environment.
void set_output_charset(Charset c);
void reset_output_charset();

// Encodes one system text for output; a character CP932 lacks becomes '?'.
std::string encode_text(std::string_view utf8);

// Writes a system text as it is encoded for output.
void print_text(FILE* out, std::string_view utf8);

// printf with a system-text format: the format is encoded, the arguments pass raw.
int print_msg(FILE* out, const char* utf8_format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace dos
