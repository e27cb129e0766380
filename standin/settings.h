// The board folder's settings (DIR/config): one setting a line, numbers decimal.
// Blank lines and lines starting with '#' are passed over; CR LF is accepted.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

struct Settings {
  bool clock_fast = false;
  bool busy = false;
  bool status_zero = false;
  bool fail_start = false;
  bool tg_absent = false;
  std::optional<uint32_t> short_send;
  std::optional<uint32_t> tg_entry_bytes;
  uint32_t poll_budget = 2;
  std::optional<uint32_t> key_esc_after;
  std::optional<uint32_t> late;
  std::optional<uint32_t> stopped;
  std::string script;  // file relative to the board folder; empty: none
};

// A line of a config or script that cannot be taken.
struct LineError {
  size_t line = 0;   // from 1
  std::string text;  // the line as written
  std::string why;
};

// Parses a whole config; false with the first bad line. A setting given twice: the
// later line holds.
bool parse_settings(std::string_view text, Settings* out, LineError* error);

// The name of the setting a line holds (its words before the first number or file
// name), or empty when the line is no valid setting (why in *why).
std::string setting_name(std::string_view line, std::string* why);

// Splits a line into words separated by blanks or tabs.
std::vector<std::string_view> split_words(std::string_view line);

// Walks text line by line (LF or CR LF, a 0x1A ends the text), calling
// fn(number, line) for each line; stops when fn returns false.
template <typename Fn>
bool for_each_line(std::string_view text, Fn fn) {
  size_t number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t eof = line.find('\x1A');
    bool last = eof != std::string_view::npos;
    if (last) line = line.substr(0, eof);
    ++number;
    if (!fn(number, line)) return false;
    if (last) break;
  }
  return true;
}

}  // namespace board
