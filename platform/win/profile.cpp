/*
 * Reads and edits INI files as plain lists of lines. Both public functions load the file through
 * read_lines, then walk it from the top, using section_of to track whether they are inside the
 * wanted section and key_of to split the lines there. The reader copies one value into the
 * caller's buffer. The writer changes one entry in the list and puts the whole file back through a
 * temporary file and a rename.
 */
#include "platform/win/profile.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace win {
namespace {

// A '\r' is cut only at the end, so lines of CRLF files compare like the others. The result is a
// view into the caller's text and lives no longer than it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Binary mode keeps a '\r' in the line, so a rewrite gives it back. A file that cannot be opened
// yields no lines.
std::vector<std::string> read_lines(const char* file, bool& readable) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  readable = bool(in);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The section a line opens, or false when it opens none.
bool section_of(std::string_view line, std::string_view& name) {
  line = trim(line);
  if (line.size() < 2 || line.front() != '[') return false;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  // Text after the bracket is ignored: "[ab] x" has close = 3, and substr(1, 2) gives "ab".
  name = trim(line.substr(1, close - 1));
  return true;
}

// The key and value of a line, or false when it holds none.
bool key_of(std::string_view line, std::string_view& key, std::string_view& value) {
  std::string_view t = trim(line);
  if (t.empty() || t.front() == ';') return false;
  // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c".
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = trim(t.substr(0, eq));
  value = trim(t.substr(eq + 1));
  return true;
}

}  // namespace

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def, char* buffer,
                                 uint32_t size, const char* file) {
  if (!buffer || size == 0) return 0;
  std::string value = def ? def : "";
  bool readable;
  bool in_section = false;
  for (const std::string& line : read_lines(file, readable)) {
    std::string_view name, k, v;
    if (section_of(line, name)) {
      // A later section of the same name switches the search on again.
      in_section = same_name(name, section);
      continue;
    }
    if (in_section && key_of(line, k, v) && same_name(k, key)) {
      // Needs two characters, so a lone quote stays. Blanks inside the quotes survive, because
      // trimming came before.
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
      value = std::string(v);
      break;
    }
  }
  uint32_t n = uint32_t(std::min<size_t>(value.size(), size - 1));
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return n;
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
  bool readable;
  std::vector<std::string> lines = read_lines(file, readable);
  std::string entry = value ? std::string(key) + "=" + value : std::string();
  long section_line = -1, key_line = -1, section_end = -1;
  bool in_section = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view name, k, v;
    if (section_of(lines[i], name)) {
      if (in_section) break;
      in_section = same_name(name, section);
      if (in_section) section_line = long(i), section_end = long(i) + 1;
      continue;
    }
    if (!in_section) continue;
    // Remembers the place after the last line with text, so a new entry lands before the blank
    // lines that close the section.
    if (!trim(lines[i]).empty()) section_end = long(i) + 1;
    if (key_of(lines[i], k, v) && same_name(k, key)) {
      key_line = long(i);
      break;
    }
  }
  if (key_line >= 0) {
    if (value) lines[size_t(key_line)] = entry;
    else lines.erase(lines.begin() + key_line);
  } else if (value) {
    if (section_line < 0) {
      if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
      lines.push_back("[" + std::string(section) + "]");
      lines.push_back(entry);
    } else {
      lines.insert(lines.begin() + section_end, entry);
    }
  } else {
    // Removing a key that is not there leaves the file untouched and creates none.
    return true;
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  std::string temp = std::string(file) + ".tmp";
  FILE* fp = std::fopen(temp.c_str(), "wb");
  if (!fp) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), fp) == text.size();
  // fclose runs even after a short write, and its result counts because buffered bytes may fail
  // only then.
  ok = (std::fclose(fp) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), file) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace win
