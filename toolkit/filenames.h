// The extension table by which the programs classify their file arguments, and the
// file-name helpers. Both '\' and '/' separate path components; an extension is the part
// of the last component from its last '.'.
#pragma once
#include <string>
#include <string_view>

namespace toolkit {

// Indexes into ext_table (and ext_table_bg8, whose ninth entry is ".BG8").
enum ExtIndex : int {
  EXT_ATR = 0,
  EXT_SUF = 1,
  EXT_FRM = 2,
  EXT_FSC = 3,
  EXT_PIC = 4,
  EXT_COL = 5,
  EXT_AGC = 6,
  EXT_AFM = 7,
  EXT_BG8 = 8,  // only in ext_table_bg8
};

inline constexpr int EXT_TABLE_SIZE = 8;
inline constexpr int EXT_TABLE_BG8_SIZE = 9;

// ".ATR", ".SUF", ".FRM", ".FSC", ".PIC", ".COL", ".AGC", ".AFM"; compared case-insensitively.
extern const char* const ext_table[EXT_TABLE_SIZE];
// The same eight followed by ".BG8" (brastoke, croventa).
extern const char* const ext_table_bg8[EXT_TABLE_BG8_SIZE];

// The ext_table index (0..7) of the extension of name, or -1 when its last component has
// no '.' or the extension is not in the table.
int lookup_ext(std::string_view name);

// The extension of name from the last '.' of its last component; empty when there is none.
std::string_view extension_of(std::string_view name);

// name cut at the last '.' of its last component (when it has one), followed by ext.
std::string replace_ext(std::string_view name, std::string_view ext);

// Whether the last component of name holds anything before its extension (an output
// name such as "" or "dir/.AGC" names only a hidden file).
bool has_base_name(std::string_view name);

// Whether an output name given on the command line (-o) names a file: its last component
// has a base name (has_base_name) and is neither "." nor "..", and the name is no
// existing folder (found as DOS would, without regard to case).
bool names_output_file(std::string_view name);

// The part of path after its last separator ('\' or '/'); the whole path without one.
std::string file_part(std::string_view path);

}  // namespace toolkit
