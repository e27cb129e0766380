#include "toolkit/cmdline.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/dos/files.h"
#include "platform/dos/textout.h"

namespace toolkit {
namespace {

// Message table of the command-line expansion.
namespace msg {
constexpr const char* kTooManyArgs = "警告：引数が%d個を超えたため、それ以降を無視しました。\n";
constexpr const char* kPoolFullWord = "警告：ファイル名の領域が足りないため、%s を無視しました。\n";
constexpr const char* kPoolFullPattern = "警告：ファイル名の領域が足りないため、%s の展開を打ち切りました。\n";
constexpr const char* kNoResponseFile = "警告：レスポンスファイル %s が開けません。\n";
}  // namespace msg

constexpr char kDosEof = 0x1A;

// The expansion's process-wide state.
struct CmdlineState {
  ArgPool pool;
  // Expansions whose names a later expansion took over (argv was an earlier result).
  std::vector<ArgPool> retired;
  int32_t next_pool_size = NAMES_POOL_DEFAULT;
  bool limit_warned = false;
  char empty_name[1] = {0};
};
CmdlineState& state() {
  static CmdlineState s;
  return s;
}
ArgPool& pool() { return state().pool; }

bool is_word_separator(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == 0;
}

bool table_full() { return pool().count >= MAX_ARGS; }

int limit_reached() {
  if (!state().limit_warned) {
    dos::print_msg(stderr, msg::kTooManyArgs, MAX_ARGS);
    state().limit_warned = true;
  }
  return -1;
}

void append(char* entry) {
  pool().table.push_back(entry);
  ++pool().count;
}

// Copies name into the names pool when at least one byte stays free after it; null if not.
char* store(std::string_view name) {
  ArgPool& p = pool();
  int64_t need = static_cast<int64_t>(name.size()) + 1;
  if (p.next_free + need >= p.pool_size) return nullptr;
  char* dst = p.names.get() + p.next_free;
  std::memcpy(dst, name.data(), name.size());
  dst[name.size()] = '\0';
  p.next_free += static_cast<int32_t>(need);
  return dst;
}

bool extension_admitted(std::string_view name, int n_ext, const char* const* ext_list) {
  if (!ext_list || n_ext <= 0) return false;
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view ext = name.substr(dot);
  for (int i = 0; i < n_ext; ++i)
    if (ext_list[i] && dos::iequals(ext, ext_list[i])) return true;
  return false;
}

// The directory prefix of a pattern: up to its last separator ('\' or '/'), else up to its
// first colon (a drive), else empty.
std::string_view pattern_prefix(std::string_view pattern) {
  size_t sep = dos::last_path_separator(pattern);
  if (sep == std::string_view::npos) sep = pattern.find(':');
  return sep == std::string_view::npos ? std::string_view{} : pattern.substr(0, sep + 1);
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// Expands a pattern within the argument loop: -1 only when the table limit stopped it (a
// full names pool stops just this pattern).
int expand_pattern(const char* pattern, int n_ext, const char* const* ext_list) {
  return expand_wildcard(pattern, n_ext, ext_list) < 0 && table_full() ? -1 : 0;
}

// The next word of a response file: a run of characters between white space, whole
// however long its line. A word longer than the names pool can never be stored: only
// its first pool-size characters are kept, for the warning that drops it.
struct ResponseWord {
  std::string text;
  bool overlong = false;
};

// False at the end of the file (or at a DOS end-of-file mark) with no word.
bool read_word(FILE* f, ResponseWord& word, bool& at_eof) {
  word.text.clear();
  word.overlong = false;
  const size_t keep = static_cast<size_t>(pool().pool_size);
  while (!at_eof) {
    const int c = std::getc(f);
    if (c == EOF || c == kDosEof) {
      at_eof = true;
      break;
    }
    if (is_word_separator(static_cast<unsigned char>(c))) {
      if (!word.text.empty()) return true;
      continue;
    }
    if (word.text.size() < keep) {
      word.text.push_back(static_cast<char>(c));
    } else {
      word.overlong = true;
    }
  }
  return !word.text.empty();
}

// Handles one word of a response file; -1 when the table is full.
int response_word(const ResponseWord& word, int n_ext, const char* const* ext_list) {
  if (table_full()) return limit_reached();
  if (word.overlong) {
    dos::print_msg(stderr, msg::kPoolFullWord, (word.text + "...").c_str());
    return 0;
  }
  if (dos::has_wildcard(word.text)) return expand_pattern(word.text.c_str(), n_ext, ext_list);
  if (char* stored = store(word.text)) {
    append(stored);
  } else {
    dos::print_msg(stderr, msg::kPoolFullWord, word.text.c_str());
  }
  return 0;
}

int expand_response_file(const char* name, int n_ext, const char* const* ext_list) {
  FileHandle file(dos::open_existing(name, "rb"));
  if (!file) {
    dos::print_msg(stderr, msg::kNoResponseFile, name);
    return 0;
  }
  pool().response_files.emplace_back(name);
  ResponseWord word;
  bool at_eof = false;
  while (read_word(file.get(), word, at_eof))
    if (response_word(word, n_ext, ext_list) < 0) return -1;
  return 0;
}

// Does an entry of `next` lie in the names pool of `previous` (an expansion expanded again)?
bool refers_to(const ArgPool& previous, const ArgPool& next) {
  if (!previous.names) return false;
  uintptr_t lo = reinterpret_cast<uintptr_t>(previous.names.get());
  uintptr_t hi = lo + static_cast<uintptr_t>(previous.pool_size);
  for (const char* entry : next.table) {
    uintptr_t p = reinterpret_cast<uintptr_t>(entry);
    if (p >= lo && p < hi) return true;
  }
  return false;
}

}  // namespace

const ArgPool& arg_pool() { return pool(); }

void set_names_pool_size(int32_t bytes) {
  state().next_pool_size = bytes > 0 ? bytes : NAMES_POOL_DEFAULT;
}

int expand_args(int& argc, char**& argv, int n_ext, const char* const* ext_list) {
  // The previous expansion stays alive while argv may point into it, and for good when
  // the new entries take over names from its pool.
  CmdlineState& s = state();
  ArgPool previous = std::move(s.pool);
  s.pool = ArgPool{};
  s.pool.table.reserve(MAX_ARGS + 1);
  s.pool.pool_size = s.next_pool_size;
  s.pool.names = std::make_unique<char[]>(static_cast<size_t>(s.pool.pool_size));
  s.limit_warned = false;

  append(argc > 0 && argv && argv[0] ? argv[0] : s.empty_name);
  int rc = (argc > 1 && argv) ? expand_arg_list(argc, argv, n_ext, ext_list) : 0;
  s.pool.table.push_back(nullptr);
  argc = s.pool.count;
  argv = s.pool.table.data();
  if (refers_to(previous, s.pool)) s.retired.push_back(std::move(previous));
  return rc;
}

int expand_arg_list(int argc, char** argv, int n_ext, const char* const* ext_list) {
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    if (!arg) continue;
    if (table_full()) return limit_reached();
    if (arg[0] == '@' || arg[0] == '#') {
      if (expand_response_file(arg + 1, n_ext, ext_list) < 0) return -1;
    } else if (dos::is_option(arg)) {
      append(arg);
    } else if (dos::has_wildcard(arg)) {
      if (expand_pattern(arg, n_ext, ext_list) < 0) return -1;
    } else {
      append(arg);
    }
  }
  return 0;
}

int expand_wildcard(const char* pattern, int n_ext, const char* const* ext_list) {
  std::string_view prefix = pattern_prefix(pattern);
  for (const char* name = first_match(pattern, FIND_ORDINARY); name; name = next_match()) {
    if (!extension_admitted(name, n_ext, ext_list)) continue;
    if (table_full()) return limit_reached();
    std::string full(prefix);
    full += name;
    char* stored = store(full);
    if (!stored) {
      dos::print_msg(stderr, msg::kPoolFullPattern, pattern);
      return -1;
    }
    append(stored);
  }
  return 0;
}

const char* first_match(const char* pattern, int /*attributes: ordinary files only*/) {
  std::string_view pat(pattern ? pattern : "");
  ArgPool& p = pool();
  p.found = dos::find_matches(pat);
  // find_matches returns each name behind the pattern's directory part as written.
  size_t sep = dos::last_separator(pat);
  size_t dir_len = sep == std::string_view::npos ? 0 : sep + 1;
  for (auto& n : p.found) n.erase(0, dir_len);
  p.found_next = 0;
  return next_match();
}

const char* next_match() {
  ArgPool& p = pool();
  if (p.found_next >= p.found.size()) return nullptr;
  return p.found[p.found_next++].c_str();
}

}  // namespace toolkit
