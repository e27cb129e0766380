// Command-line expansion of the DOS tools: response files named after "@" or "#" (read
// word by word: a word is never split, however long its line),
// wildcard patterns filtered by an extension list, at most MAX_ARGS entries (the program
// name included) and a names pool of fixed size per program. Also brings in the extension
// table, the file-name helpers and the usage and error exits.
//
// A program sets its pool size (set_names_pool_size) and calls expand_args() once, first
// thing. The table and the pool live until the program ends (or the next expansion); the
// programs keep pointers into them. Arguments taken over unchanged point at the command
// line's own strings. Arguments dropped past the limits, or from a response file that cannot
// be opened, get a warning on the standard error.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/filenames.h"
#include "toolkit/usage.h"

namespace toolkit {

inline constexpr int MAX_ARGS = 200;

// Names pool sizes of the programs.
inline constexpr int32_t NAMES_POOL_TARVOCK = 8000;
inline constexpr int32_t NAMES_POOL_KELVANE = 4000;
inline constexpr int32_t NAMES_POOL_DEFAULT = 2000;  // pindrel, brastoke, croventa

// Attribute of a directory search for ordinary files (no directories, hidden or system files).
inline constexpr int FIND_ORDINARY = 0;

// The storage of one expansion (module-level, one per program).
struct ArgPool {
  std::vector<char*> table;       // entries in use, then a null pointer
  int count = 0;                  // entries in use
  int32_t pool_size = NAMES_POOL_DEFAULT;
  std::unique_ptr<char[]> names;  // the names pool, pool_size bytes
  int32_t next_free = 0;          // next free position in names
  // State of one directory search (first_match / next_match).
  std::vector<std::string> found;
  size_t found_next = 0;
  // The response files the expansion read, as named: inputs of the run.
  std::vector<std::string> response_files;
};
const ArgPool& arg_pool();

// Sets the names pool size for the next expansion (the program's build size).
void set_names_pool_size(int32_t bytes);

// Expands argc/argv in place: they are replaced by the count and table of the expansion.
// Wildcard matches are kept when their extension is one of the first n_ext entries of
// ext_list (n_ext 0 and a null list allowed: no match is ever kept). Returns 0, or -1 when
// the expansion stopped at MAX_ARGS entries.
int expand_args(int& argc, char**& argv, int n_ext, const char* const* ext_list);

// The loop over the command-line arguments from argv[1] on; returns 0 or -1 as above.
int expand_arg_list(int argc, char** argv, int n_ext, const char* const* ext_list);

// Appends the matching files of one pattern; 0, or -1 when an entry did not fit.
int expand_wildcard(const char* pattern, int n_ext, const char* const* ext_list);

// Directory search: the name (without directory) of the first / next ordinary file
// matching pattern, in name order; null when there is none left.
const char* first_match(const char* pattern, int attributes);
const char* next_match();

}  // namespace toolkit
