/*
 * Splits file names into directory, base and extension and classifies them by extension;
 * component_start and extension_dot decide for the other helpers where the last component and its
 * extension begin.
 */
#include "toolkit/filenames.h"

#include "platform/dos/files.h"

namespace toolkit {

// The order must match ExtIndex, since lookup_ext returns the position found here.
const char* const ext_table[EXT_TABLE_SIZE] = {".ATR", ".SUF", ".FRM", ".FSC",
                                               ".PIC", ".COL", ".AGC", ".AFM"};
const char* const ext_table_bg8[EXT_TABLE_BG8_SIZE] = {".ATR", ".SUF", ".FRM", ".FSC", ".PIC",
                                                       ".COL", ".AGC", ".AFM", ".BG8"};

namespace {

// Position where the last component of name starts.
size_t component_start(std::string_view name) {
  size_t sep = dos::last_path_separator(name);
  return sep == std::string_view::npos ? 0 : sep + 1;
}

// Position of the extension's '.', or npos.
size_t extension_dot(std::string_view name) {
  size_t dot = name.rfind('.');
  // A dot in a directory is no extension: in "a.b/c" it is at 1, but the component starts at 4.
  if (dot == std::string_view::npos || dot < component_start(name)) return std::string_view::npos;
  return dot;
}

}  // namespace

std::string_view extension_of(std::string_view name) {
  size_t dot = extension_dot(name);
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

int lookup_ext(std::string_view name) {
  std::string_view ext = extension_of(name);
  if (ext.empty()) return -1;
  for (int i = 0; i < EXT_TABLE_SIZE; ++i)
    if (dos::iequals(ext, ext_table[i])) return i;
  return -1;
}

std::string replace_ext(std::string_view name, std::string_view ext) {
  // Without a dot the length is npos, so substr keeps the whole name and ext is appended.
  std::string out(name.substr(0, extension_dot(name)));
  out += ext;
  return out;
}

bool has_base_name(std::string_view name) {
  size_t start = component_start(name);
  size_t dot = extension_dot(name);
  // For "dir/.AGC" start and dot are both 4, giving false.
  return (dot == std::string_view::npos ? name.size() : dot) > start;
}

bool names_output_file(std::string_view name) {
  if (!has_base_name(name)) return false;
  const std::string_view last = name.substr(component_start(name));
  // ".." gets past has_base_name, as its last dot is at 1 and start is 0.
  if (last == "." || last == "..") return false;
  return !dos::directory_exists(name);
}

std::string file_part(std::string_view path) { return std::string(path.substr(component_start(path))); }

}  // namespace toolkit
