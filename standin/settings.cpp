/*
 * Reads the config text into a Settings value. parse_line() matches each line against kSettings,
 * and apply() stores the result by the name of the matched row. parse_settings() fills a local
 * value and hands it out only when all lines pass, so a bad line leaves *out as it was.
 * setting_name() uses the same matching without storing anything, and so agrees with the parser on
 * what a valid setting is.
 */
#include "standin/settings.h"

#include <array>

namespace board {

namespace {

enum class Arg { None, Number, File };

struct SettingKind {
  std::string_view name;  // its words, one blank apart
  Arg arg;
};

// The array size must equal the number of rows: a missing row would leave an empty name, whose
// zero words match any line. A new row also needs a branch in apply(), or its line is accepted
// without effect.
constexpr std::array<SettingKind, 12> kSettings = {{
    {"clock fast", Arg::None},
    {"busy", Arg::None},
    {"status zero", Arg::None},
    {"short-send", Arg::Number},
    {"fail-start", Arg::None},
    {"tg absent", Arg::None},
    {"tg entry-bytes", Arg::Number},
    {"poll-budget", Arg::Number},
    {"key esc after", Arg::Number},
    {"late", Arg::Number},
    {"stopped", Arg::Number},
    {"script", Arg::File},
}};

bool parse_number(std::string_view w, uint32_t* v) {
  // Ten digits cannot overflow the 64-bit n, and the later test refuses what exceeds 32 bits:
  // 4294967295 passes, 4294967296 does not.
  if (w.empty() || w.size() > 10) return false;
  uint64_t n = 0;
  for (char c : w) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n > 0xFFFFFFFFu) return false;
  *v = static_cast<uint32_t>(n);
  return true;
}

struct ParsedSetting {
  const SettingKind* kind = nullptr;
  uint32_t number = 0;
  std::string file;
};

// Matches the words of a line against the table: the setting and its argument.
bool parse_line(std::string_view line, ParsedSetting* out, std::string* why) {
  std::vector<std::string_view> words = split_words(line);
  for (const SettingKind& k : kSettings) {
    std::vector<std::string_view> kw = split_words(k.name);
    if (words.size() < kw.size()) continue;
    bool match = true;
    for (size_t i = 0; i < kw.size() && match; ++i) match = words[i] == kw[i];
    if (!match) continue;
    size_t rest = words.size() - kw.size();
    // No name begins with all the words of another, so the first match is the only one and its
    // argument errors can be returned at once.
    out->kind = &k;
    if (k.arg == Arg::None) {
      if (rest == 0) return true;
      *why = "takes no value";
      return false;
    }
    if (rest != 1) {
      *why = k.arg == Arg::Number ? "needs one number" : "needs one file name";
      return false;
    }
    std::string_view v = words.back();
    if (k.arg == Arg::File) {
      out->file = std::string(v);
      return true;
    }
    if (!parse_number(v, &out->number)) {
      *why = "needs a decimal number";
      return false;
    }
    // The other numbers may be 0; late 0 still differs from having no late line, because the
    // optional is then set.
    if ((k.name == "short-send" || k.name == "key esc after") && out->number == 0) {
      *why = "counts from 1";
      return false;
    }
    return true;
  }
  *why = "unknown setting";
  return false;
}

// Call only after parse_line() has succeeded, since p.kind is null by default.
void apply(const ParsedSetting& p, Settings* s) {
  std::string_view n = p.kind->name;
  if (n == "clock fast") s->clock_fast = true;
  else if (n == "busy") s->busy = true;
  else if (n == "status zero") s->status_zero = true;
  else if (n == "short-send") s->short_send = p.number;
  else if (n == "fail-start") s->fail_start = true;
  else if (n == "tg absent") s->tg_absent = true;
  else if (n == "tg entry-bytes") s->tg_entry_bytes = p.number;
  else if (n == "poll-budget") s->poll_budget = p.number;
  else if (n == "key esc after") s->key_esc_after = p.number;
  else if (n == "late") s->late = p.number;
  else if (n == "stopped") s->stopped = p.number;
  else if (n == "script") s->script = p.file;
}

bool is_blank_or_comment(std::string_view line) {
  std::vector<std::string_view> w = split_words(line);
  return w.empty() || w.front().front() == '#';
}

}  // namespace

std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Trailing blanks leave i equal to start and make no empty word, which is_blank_or_comment()
    // needs when it takes a word's first character. The words are views into line and last only as
    // long as its text.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool parse_settings(std::string_view text, Settings* out, LineError* error) {
  Settings s;
  bool ok = for_each_line(text, [&](size_t number, std::string_view line) {
    if (is_blank_or_comment(line)) return true;
    ParsedSetting p;
    std::string why;
    if (!parse_line(line, &p, &why)) {
      *error = LineError{number, std::string(line), why};
      return false;
    }
    apply(p, &s);
    return true;
  });
  if (ok) *out = s;
  return ok;
}

// Blank and comment lines are not passed over here: they give an empty name and "unknown setting".
// why may be null.
std::string setting_name(std::string_view line, std::string* why) {
  ParsedSetting p;
  std::string w;
  if (!parse_line(line, &p, &w)) {
    if (why) *why = w;
    return {};
  }
  return std::string(p.kind->name);
}

}  // namespace board
