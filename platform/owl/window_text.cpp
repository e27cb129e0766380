/*
 * Turns texts between the Windows conventions of the program and the forms its window back end
 * needs: menu labels, shortcuts, file filters, file names and dropped data. The functions share no
 * state and work on bytes, searching only for ASCII characters, so UTF-8 text passes through
 * intact. Only parse_shortcut reports failure; the others return the input unchanged or leave out
 * what does not fit.
 */
#include "platform/owl/window_text.h"

#include <cctype>
#include <cstring>

#include "platform/owl/resources.h"

namespace owl {
namespace {

// The casts matter: std::tolower is undefined for negative values other than EOF, which bytes of
// non-ASCII text can be where char is signed.
bool iequals(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

MenuLabel split_menu_text(const std::string& text) {
  size_t tab = text.find('\t');
  if (tab == std::string::npos) return {text, ""};
  return {text.substr(0, tab), text.substr(tab + 1)};
}

// Reads modifiers up to the last "+" that has text after it, then takes the rest as the key. On
// false, out may hold the modifiers found so far.
bool parse_shortcut(const std::string& text, ShortcutText& out) {
  out = ShortcutText{};
  size_t at = 0;
  while (true) {
    size_t plus = text.find('+', at);
    // A "+" at the very end stays in the key, so "Alt+" is looked up whole and refused.
    if (plus == std::string::npos || plus == text.size() - 1) break;
    std::string part = text.substr(at, plus - at);
    if (iequals(part, "Alt")) out.modifiers |= ACC_ALT;
    else if (iequals(part, "Ctrl")) out.modifiers |= ACC_CONTROL;
    else if (iequals(part, "Shift")) out.modifiers |= ACC_SHIFT;
    else return false;
    at = plus + 1;
  }
  out.key = text.substr(at);
  if (out.key.empty()) return false;
  // A single letter or digit keeps the case it was written in; only the named keys below are
  // respelled.
  if (out.key.size() == 1) return std::isalnum(static_cast<unsigned char>(out.key[0])) != 0;
  static const char* const names[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11",
                                      "F12", "Ins", "Del", "Backspace"};
  for (const char* n : names)
    if (iequals(out.key, n)) {
      out.key = n;
      return true;
    }
  return false;
}

std::vector<std::string> chooser_filters(const std::string& windows_filter) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at < windows_filter.size()) {
    size_t bar = windows_filter.find('|', at);
    // A last part without a closing bar runs to the end of the text, and at then passes the size,
    // which ends the loop.
    if (bar == std::string::npos) bar = windows_filter.size();
    parts.push_back(windows_filter.substr(at, bar - at));
    at = bar + 1;
  }
  std::vector<std::string> out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    const std::string& label = parts[i];
    const std::string& pattern = parts[i + 1];
    // The chooser takes the text between the first "(" and the last ")" as the pattern.
    size_t open = label.find('(');
    size_t close = label.rfind(')');
    // "Odd (x)" shows "x", not its pattern "*.X", so it becomes "Odd (x) (*.X)".
    bool shows_pattern = open != std::string::npos && close != std::string::npos && close > open &&
                         label.substr(open + 1, close - open - 1) == pattern;
    out.push_back(shows_pattern ? label : label + " (" + pattern + ")");
  }
  return out;
}

std::string with_default_extension(const std::string& name, const std::string& ext) {
  if (ext.empty() || name.empty()) return name;
  size_t slash = name.find_last_of("/\\");
  // The search starts after the last slash, so "dir.v2/out" gets the extension, while "out."
  // already has a dot and stays.
  size_t dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
  return dot == std::string::npos ? name + "." + ext : name;
}

std::string relative_to(const std::string& path, const std::string& folder) {
  // The path must be strictly longer than the folder, which also makes the index folder.size()
  // below valid.
  if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return path;
  if (folder.back() == '/') return path.substr(folder.size());
  if (path[folder.size()] != '/') return path;
  return path.substr(folder.size() + 1);
}

std::vector<std::string> dropped_file_names(const std::string& data) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < data.size()) {
    // Between "\r" and "\n" this finds an empty line, which is skipped below.
    size_t end = data.find_first_of("\r\n", at);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line.compare(0, 7, "file://") == 0) {
      size_t path = line.find('/', 7);  // after the host part, empty or "localhost"
      if (path == std::string::npos) continue;
      std::string name;
      for (size_t i = path; i < line.size(); ++i) {
        int hi, lo;
        // Both digits must lie inside the line and be hexadecimal: "%20" gives 2 * 16 + 0 = 32, a
        // space, while "%zz" or a final "%4" is copied as it stands.
        if (line[i] == '%' && i + 2 < line.size() && (hi = hex_value(line[i + 1])) >= 0 &&
            (lo = hex_value(line[i + 2])) >= 0) {
          name += static_cast<char>(hi * 16 + lo);
          i += 2;
        } else {
          name += line[i];
        }
      }
      // A NUL byte would cut the name short wherever it is used as a C string.
      if (name.find('\0') == std::string::npos) out.push_back(name);
    } else if (line[0] == '/') {
      // Plain paths are not decoded, so a "%20" here is part of the file's name.
      out.push_back(line);
    }
  }
  return out;
}

}  // namespace owl
