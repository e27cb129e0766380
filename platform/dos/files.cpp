#include "platform/dos/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/dos/textout.h"

namespace dos {
namespace {

// Folds ASCII letters only and does not depend on the locale; other bytes pass unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// stat() follows symbolic links, so a link to a regular file counts as one.
bool stat_is(const std::string& p, mode_t kind) {
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

bool path_exists(const std::string& p) {
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A folder changed this recently (its time stamp may be that coarse: FAT keeps 2 s) may
// still change without its time stamp moving.
constexpr time_t kSettleSeconds = 2;

// The entries of one folder by folded name, each standing for the first in byte order
// of the names that fold alike. It is good while the folder's time stamps stay as they
// were when it was read; one read within kSettleSeconds of the folder's last change is
// provisional: a hit is confirmed by a look at the entry itself, a miss reads the folder
// again, and the first lookup after the folder has settled reads it once more.
struct FolderIndex {
  bool read = false;
  timespec mtime{}, ctime{};
  bool shift_jis = false;
  bool provisional = false;
  std::unordered_map<std::string, std::string> names;
};

// The lookup's process-wide state: the index of every folder looked into (dropped as a
// whole when it grows past kMaxFolders) and the count of folder reads.
struct LookupState {
  static constexpr size_t kMaxFolders = 64;
  std::map<std::pair<dev_t, ino_t>, FolderIndex> folders;
  uint64_t folder_reads = 0;
};
LookupState& lookup_state() {
  static LookupState s;
  return s;
}

bool read_folder(const std::string& base, const struct stat& st, FolderIndex& index) {
  LookupState& s = lookup_state();
  ++s.folder_reads;
  index.names.clear();
  index.read = true;
  index.mtime = st.st_mtim;
  index.ctime = st.st_ctim;
  index.shift_jis = names_are_shift_jis();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  index.provisional = now.tv_sec < st.st_mtim.tv_sec + kSettleSeconds || now.tv_sec < st.st_ctim.tv_sec + kSettleSeconds;
  DIR* d = ::opendir(base.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    auto [it, added] = index.names.try_emplace(folded_name(n), n);
    if (!added && n < it->second) it->second = n;
  }
  ::closedir(d);
  return true;
}

// The entry of folder `dir` named `comp` case-insensitively: the exact name first, else
// the first in byte order of those that differ from it only in case.
std::string match_component(const std::string& dir, const std::string& comp) {
  std::string base = dir.empty() ? "." : dir;
  std::string prefix = dir.empty() ? "" : (dir.back() == '/' ? dir : dir + "/");
  if (path_exists(prefix + comp)) return comp;
  struct stat st;
  if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  LookupState& s = lookup_state();
  auto key = std::make_pair(st.st_dev, st.st_ino);
  auto it = s.folders.find(key);
  if (it == s.folders.end()) {
    if (s.folders.size() >= LookupState::kMaxFolders) s.folders.clear();
    it = s.folders.emplace(key, FolderIndex{}).first;
  }
  FolderIndex& index = it->second;
  bool fresh = false;
  timespec now{};
  if (index.provisional) ::clock_gettime(CLOCK_REALTIME, &now);
  if (!index.read || !same_time(index.mtime, st.st_mtim) || !same_time(index.ctime, st.st_ctim) ||
      index.shift_jis != names_are_shift_jis() ||
      (index.provisional && now.tv_sec >= st.st_mtim.tv_sec + kSettleSeconds &&
       now.tv_sec >= st.st_ctim.tv_sec + kSettleSeconds)) {
    if (!read_folder(base, st, index)) return {};
    fresh = true;
  }
  const std::string key_name = folded_name(comp);
  for (;;) {
    auto hit = index.names.find(key_name);
    if (hit != index.names.end() && (fresh || !index.provisional || path_exists(prefix + hit->second)))
      return hit->second;
    if (fresh || !index.provisional) return {};
    if (!read_folder(base, st, index)) return {};
    fresh = true;
  }
}

// Opens an existing file as a stream only when it is a regular file (open_regular_fd): a
// device never ends and a FIFO blocks its opener, so neither is an input.
FILE* open_regular(const char* p, const char* mode, bool* opened = nullptr) {
  const bool update = std::strchr(mode, '+') != nullptr;
  // Neither O_CREAT nor O_TRUNC is set, so a missing file makes this fail instead of being
  // created.
  int flags = mode[0] == 'r' ? (update ? O_RDWR : O_RDONLY) : (update ? O_RDWR : O_WRONLY);
  if (mode[0] == 'a') flags |= O_APPEND;
  int fd = open_regular_fd(p, flags, opened);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, mode);
  // Only a successful fdopen() takes over the descriptor; on failure it is still ours to close.
  if (!f) ::close(fd);
  return f;
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

int open_regular_fd(const char* host_path, int flags, bool* opened) {
  int fd = ::open(host_path, flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // Set before the kind check, so open_existing() can tell a refused folder or device from a name
  // that was not found.
  if (opened) *opened = true;
  struct stat st;
  // Setting the status flags without O_NONBLOCK clears it; the access mode is kept.
  const int status = flags & O_APPEND;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, status) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool names_are_shift_jis() { return output_charset() == Charset::Cp932; }

size_t name_char_length(std::string_view name, size_t i) {
  if (i >= name.size()) return 0;
  // A last byte with nothing after it counts as a single character, even if it has a lead byte's
  // value.
  if (!names_are_shift_jis() || i + 1 >= name.size()) return 1;
  const auto lead = static_cast<unsigned char>(name[i]);
  const auto trail = static_cast<unsigned char>(name[i + 1]);
  const bool is_lead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
  const bool is_trail = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
  // Both bytes must fit: 83 5C is one character of two bytes, while 83 20 gives 1 and the scan
  // goes on at 20.
  return is_lead && is_trail ? 2 : 1;
}

size_t find_last_name_char(std::string_view name, std::string_view chars) {
  size_t found = std::string_view::npos;
  // The scan must run forward from the start, because a trail byte cannot be told from a single
  // byte when coming from the end.
  for (size_t i = 0, n; i < name.size(); i += n) {
    n = name_char_length(name, i);
    if (n == 1 && chars.find(name[i]) != std::string_view::npos) found = i;
  }
  return found;
}

std::string folded_name(std::string_view name) {
  std::string out(name);
  for (size_t i = 0, n; i < out.size(); i += n) {
    n = name_char_length(out, i);
    if (n == 1) out[i] = lower(out[i]);
  }
  return out;
}

bool iequals(std::string_view a, std::string_view b) {
  // Equal lengths are required first, which also keeps the index into b within range.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0, n; i < a.size(); i += n) {
    n = name_char_length(a, i);
    // Single bytes are compared with case folded, double-byte characters exactly. Lengths come
    // from a alone; a pair in b at the same place must then be identical to match.
    if (n == 1 ? lower(a[i]) != lower(b[i]) : a.substr(i, n) != b.substr(i, n)) return false;
  }
  return true;
}

std::string host_path(std::string_view name) {
  std::string p(name);
  for (size_t i = 0, n; i < p.size(); i += n) {
    n = name_char_length(p, i);
    // Replacing one byte by another keeps the length, so the positions of later characters stay
    // valid.
    if (n == 1 && p[i] == '\\') p[i] = '/';
  }
  return p;
}

std::string find_existing(std::string_view name) {
  std::string p = host_path(name);
  if (p.empty()) return {};
  // The spelling as given wins, and saves reading any folder.
  if (path_exists(p)) return p;
  std::string dir;
  size_t pos = 0;
  if (p[0] == '/') {
    dir = "/";
    pos = 1;
  }
  // pos ends at size + 1 after the last component, which stops the loop. With a trailing slash it
  // first equals the size and yields one empty component, skipped below.
  while (pos <= p.size()) {
    size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    std::string comp = p.substr(pos, next - pos);
    pos = next + 1;
    if (comp.empty()) continue;
    // Kept as written: these are steps in the path, not names to search for. ".." is applied by
    // the host when the path is used.
    if (comp == "." || comp == "..") {
      dir = join(dir, comp);
      continue;
    }
    std::string hit = match_component(dir, comp);
    // One component without a match ends the search, as nothing below it can exist.
    if (hit.empty()) return {};
    dir = join(dir, hit);
  }
  return dir;
}

uint64_t folder_reads() { return lookup_state().folder_reads; }

bool file_exists(std::string_view name) { return stat_is(find_existing(name), S_IFREG); }

bool directory_exists(std::string_view name) { return stat_is(find_existing(name), S_IFDIR); }

FILE* open_existing(std::string_view name, const char* mode) {
  // The name as given first: for an existing file that is one open, without the search.
  std::string given = host_path(name);
  bool opened = false;
  if (!given.empty()) {
    FILE* f = open_regular(given.c_str(), mode, &opened);
    if (f || opened || (errno != ENOENT && errno != ENOTDIR)) return f;
  }
  std::string p = find_existing(name);
  if (!p.empty()) {
    FILE* f = open_regular(p.c_str(), mode);
    // An append through a dangling link creates the file the link names.
    if (f || mode[0] != 'a' || errno != ENOENT) return f;
    return std::fopen(p.c_str(), mode);
  }
  if (mode[0] == 'a') return std::fopen(given.c_str(), mode);
  return nullptr;
}

bool can_create(std::string_view name) {
  std::string p = host_path(name);
  if (p.empty() || p.back() == '/') return false;
  size_t slash = p.rfind('/');
  // "A.TXT" checks ".", "/A.TXT" checks "/" and "sub/A.TXT" checks "sub". The folder must exist as
  // spelled, since create_file() does not search by case either.
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  return stat_is(dir, S_IFDIR) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

FILE* create_file(std::string_view name, const char* mode) {
  std::string p = host_path(name);
  if (p.empty()) return nullptr;
  return std::fopen(p.c_str(), mode);
}

bool is_option(std::string_view arg) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return true;
  if (arg[0] != '/') return false;
  // "/usr/x" is a path because of its second slash; "/v" is an option unless a file or folder of
  // that name exists.
  if (arg.find('/', 1) != std::string_view::npos) return false;
  return find_existing(arg).empty();
}

bool has_wildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool wildcard_match(std::string_view pat, std::string_view name) {
  // Iterative glob with backtracking to the last '*', one character at a time ('?' takes
  // a double-byte character whole).
  auto same_char = [&](size_t p, size_t n) {
    size_t lp = name_char_length(pat, p), ln = name_char_length(name, n);
    if (lp != ln) return false;
    return lp == 1 ? lower(pat[p]) == lower(name[n]) : pat.substr(p, lp) == name.substr(n, ln);
  };
  // star is the place of the last '*' in the pattern, and mark is where in the name the text after
  // that star is currently being tried.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && pat[p] == '?') {
      ++p;
      n += name_char_length(name, n);
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      // The star first stands for nothing; it grows only when what follows fails to match.
      mark = n;
    } else if (p < pat.size() && same_char(p, n)) {
      p += name_char_length(pat, p);
      n += name_char_length(name, n);
    } else if (star != std::string_view::npos) {
      // Lets the star take one more character and retries. "*ab" on "aab" first matches "a", fails
      // on "b" against "a", then restarts with mark 1 and matches "ab".
      p = star + 1;
      mark += name_char_length(name, mark);
      n = mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  if (p == pat.size()) return true;
  // DOS: "NAME.*" also matches "NAME" with no extension.
  return pat.substr(p) == ".*" && name.find('.') == std::string_view::npos;
}

size_t last_separator(std::string_view name) { return find_last_name_char(name, "\\/:"); }

size_t last_path_separator(std::string_view name) { return find_last_name_char(name, "\\/"); }

std::vector<std::string> find_matches(std::string_view pattern) {
  size_t sep = last_separator(pattern);
  // The prefix keeps its separator and spelling, as it is put back in front of each result.
  std::string prefix(sep == std::string_view::npos ? std::string_view{} : pattern.substr(0, sep + 1));
  std::string_view pat = sep == std::string_view::npos ? pattern : pattern.substr(sep + 1);
  std::string dir;
  if (!prefix.empty()) {
    // A drive prefix such as "C:" has no meaning here: the current folder.
    std::string d = prefix.substr(0, prefix.size() - 1);
    if (prefix.back() == ':') d.clear();
    else if (d.empty()) d = "/";
    // A root prefix has become "/" by now, so an empty d can only mean the current folder.
    if (!d.empty()) {
      dir = find_existing(d);
      if (dir.empty()) return {};
    }
  }
  std::vector<std::string> names;
  DIR* dp = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!dp) return {};
  while (dirent* e = ::readdir(dp)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (!wildcard_match(pat, n)) continue;
    // Drops folders and devices; a link is judged by what it points to.
    if (!stat_is(join(dir, n), S_IFREG)) continue;
    names.push_back(n);
  }
  ::closedir(dp);
  std::sort(names.begin(), names.end());
  // Added after the sort, so "sub\*.TXT" gives "sub\A.TXT" in order of the bare names.
  for (auto& n : names) n = prefix + n;
  return names;
}

std::string program_path() {
  char buf[PATH_MAX];
  // readlink() writes no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

std::string program_dir() {
  std::string p = program_path();
  size_t s = p.rfind('/');
  // When the path could not be read it is empty and holds no slash, which gives the current
  // folder.
  return s == std::string::npos ? std::string(".") : p.substr(0, s);
}

}  // namespace dos
