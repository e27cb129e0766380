// Whole runs of a converter for fuzz targets: the fuzz input holds the command line and
// the contents of the input files, and the program runs over a scratch folder.
//
// Input: the lines before the first NUL byte are the arguments, one a line; the parts
// after it, split at further NUL bytes, are the contents of the named input files, in
// order. Every argument is kept inside the scratch folder, so a run never reads or writes
// anywhere else: a file argument and the name of "-o" or "-z" get the folder's absolute
// path in front, with their '/' and '\' turned into '_' ("-z" alone names scale.dat
// there), and an argument beginning with '/' becomes an option beginning with '-'. Response files are not taken (their words
// would escape this). The folder is used by its absolute path and the current folder
// never changes, so libFuzzer's relative corpus and artifact paths keep their meaning.
#pragma once
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/exit.h"
#include "platform/dos/outfile.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace fuzz_command_line {

struct Input {
  std::vector<std::string> args;   // as the program gets them, after the program name
  std::vector<std::string> files;  // contents of the input files, in order
};

inline std::string flatten(std::string s) {
  for (char& c : s)
    if (c == '/' || c == '\\') c = '_';
  return s;
}

// Splits the fuzz input and places every argument inside the scratch folder `dir`.
inline Input parse(const uint8_t* data, size_t size, const std::string& dir, size_t n_files) {
  Input in;
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() <= n_files)
      parts.emplace_back();
    else
      parts.back().push_back(static_cast<char>(data[i]));
  }
  in.files.assign(parts.begin() + 1, parts.end());
  in.files.resize(n_files);
  const std::string& head = parts[0];
  for (size_t start = 0; start < head.size();) {
    size_t nl = head.find('\n', start);
    if (nl == std::string::npos) nl = head.size();
    std::string a = head.substr(start, nl - start);
    start = nl + 1;
    if (!a.empty() && a[0] == '/') a[0] = '-';
    if (!a.empty() && a[0] == '-') {
      char letter = a.size() > 1 ? a[1] : 0;
      if (letter == 'z' || letter == 'Z') a = a.substr(0, 2) + dir + "/" + (a.size() > 2 ? flatten(a.substr(2)) : "scale.dat");
      if ((letter == 'o' || letter == 'O') && a.size() > 2) a = a.substr(0, 2) + dir + "/" + flatten(a.substr(2));
    } else {
      a = dir + "/" + flatten(a);
    }
    in.args.push_back(a);
  }
  return in;
}

inline void write(const std::string& path, const std::string& bytes) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), fp);
  std::fclose(fp);
}

// Runs the program entry over the arguments; the exit path (a thrown dos::ToolExit) is
// caught. A code other than 0, 1 or 20 is a fault.
template <typename Entry>
int run(Entry entry, const char* program, const std::vector<std::string>& args) {
  std::vector<std::string> storage;
  storage.emplace_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  int code;
  try {
    code = entry(static_cast<int>(storage.size()), argv.data());
  } catch (const dos::ToolExit& e) {
    code = e.code;
  }
  std::fflush(stdout);
  if (code != 0 && code != 1 && code != 20) std::abort();
  return code;
}

// The names of the folder the command line lets the program write: every file argument
// and the name of "-o" or "-z", as given and with its extension (from its last '.') replaced
// by each of the program's output extensions, as the program derives its output names.
inline std::set<std::string> named_by_command_line(const std::vector<std::string>& args,
                                                   std::initializer_list<const char*> output_exts) {
  std::set<std::string> names;
  for (const std::string& a : args) {
    const char letter = a.size() > 1 && a[0] == '-' ? a[1] : 0;
    std::string name = a[0] != '-' ? a : (letter == 'o' || letter == 'O' || letter == 'z' || letter == 'Z') ? a.substr(2) : "";
    name = name.substr(name.rfind('/') + 1);
    if (name.empty()) continue;
    names.insert(name);
    const std::string stem = name.substr(0, name.rfind('.'));
    for (const char* ext : output_exts) names.insert(stem + ext);
  }
  return names;
}

// The temporary output files the program left in the folder: names of the temporary's
// pattern (".kx3d-out-" and more) that the command line did not name. An output the
// command line named like a temporary is the program's to write, not a leftover.
inline std::vector<std::string> leftovers(const std::string& dir, const std::vector<std::string>& args,
                                          std::initializer_list<const char*> output_exts) {
  const std::set<std::string> named = named_by_command_line(args, output_exts);
  std::vector<std::string> left;
  DIR* d = ::opendir(dir.c_str());
  if (!d) std::abort();
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n.rfind(".kx3d-out-", 0) == 0 && !named.count(n)) left.push_back(n);
  }
  ::closedir(d);
  return left;
}

// Removes every file of the folder; a temporary output file the program left behind is
// a fault.
inline void empty_folder(const std::string& dir, const std::vector<std::string>& args,
                         std::initializer_list<const char*> output_exts) {
  if (!leftovers(dir, args, output_exts).empty()) std::abort();
  DIR* d = ::opendir(dir.c_str());
  if (!d) std::abort();
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(d);
  for (const std::string& n : names) {
    std::error_code ec;
    std::filesystem::remove_all(dir + "/" + n, ec);
  }
}

// The temporary output files of a run: unnamed where the file system allows it, named
// for every other input (by its size), so that the check above also sees the named kind.
inline void choose_temporaries(size_t input_size) {
  dos::output_file_state().unnamed_temporaries = input_size % 2 == 0;
}

// The converters' messages are not wanted in a fuzz run: the standard output goes to
// /dev/null, and so does the standard error as the program sees it (libFuzzer keeps its
// own stream for its reports, and the sanitizers write to the descriptor directly).
inline void quiet_output() {
  static bool done = [] {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    if (FILE* null = std::fopen("/dev/null", "w")) stderr = null;
    return true;
  }();
  (void)done;
}

}  // namespace fuzz_command_line
