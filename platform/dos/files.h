// DOS file-name services over the host's file system.
//   - '\' and '/' both separate path components.
//   - Opening an existing file tries the name as given, then a case-insensitive match of
//     each component; a created file takes the name as given.
//   - Wildcards ('*', '?') match as DOS would: case-insensitive, regular files only,
//     matches sorted by name.
#pragma once
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// File names are scanned character by character. While names are Shift-JIS (the output
// charset is CP932: KX3D_CHARSET=cp932 or a Shift-JIS locale codeset, textout.h), a lead
// byte (0x81..0x9F, 0xE0..0xFC) and the trail byte after it are one character: a trail
// byte 0x5C is no '\' and a trail byte 'A'..'Z' is not case-folded. Otherwise (UTF-8)
// every byte is a character of its own.
bool names_are_shift_jis();
// Bytes of the character that starts at position i of name (1 or 2; 0 at the end).
size_t name_char_length(std::string_view name, size_t i);
// Position of the last single-byte character of name that is one of `chars`; npos if none.
size_t find_last_name_char(std::string_view name, std::string_view chars);

// The longest path name the system takes (PATH_MAX less its terminating NUL): names held
// only in memory, messages and text files are limited by this alone.
inline constexpr size_t kPathMax = PATH_MAX - 1;

// A name as lookups without regard to case compare it: ASCII letters lowered, a
// double-byte character kept whole, as names_equal compares them.
std::string folded_name(std::string_view name);

// The name with every '\' separator turned into '/', as the host opens it.
std::string host_path(std::string_view name);

// The host path of an existing file or folder named case-insensitively; empty if none.
// Each component is the exact name when it exists, else the first in byte order of the
// entries that differ from it only in case ("A.BMP" before "A.bmp" before "a.bmp"). A
// folder is read once and its index kept while the folder stays unchanged, so a lookup
// costs the same in a folder of any size.
std::string find_existing(std::string_view name);
// How many times lookups have read a folder (tests).
uint64_t folder_reads();

bool file_exists(std::string_view name);        // an existing regular file
bool directory_exists(std::string_view name);

// Opens a host path that must be a regular file with the open(2) flags (access mode and
// O_APPEND; O_CLOEXEC is added): the descriptor, or -1 (errno set by the open when it
// failed). The open does not block, so a FIFO cannot hold it until a peer comes; the
// kind is checked on the opened file itself, so a swap after a check cannot slip
// through; reads and writes then block as usual. `opened` is set when the path was
// opened, even if it is then refused as no regular file.
int open_regular_fd(const char* host_path, int flags, bool* opened = nullptr);

// Opens an existing file (mode "rb", "r+b", "ab", ...) by its DOS name; nullptr if none,
// or if the name is no regular file (a folder, a device, a FIFO: never waited for).
// "ab" opens the existing file when there is one and otherwise creates it.
FILE* open_existing(std::string_view name, const char* mode);

// Whether a file of that name could be created: its folder exists and is writable.
bool can_create(std::string_view name);

// Creates (or truncates) a file under the name as given.
FILE* create_file(std::string_view name, const char* mode = "wb");

// An argument is an option when it begins with '-', or with '/' when it holds no
// further '/' and names no existing file.
bool is_option(std::string_view arg);

bool has_wildcard(std::string_view name);

// DOS match of one name against one pattern, case-insensitive.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The regular files matching a pattern whose last component may hold wildcards,
// each returned as the pattern's directory prefix (as written) plus the file's name,
// sorted by name.
std::vector<std::string> find_matches(std::string_view pattern);

// Position of the last separator (or drive colon) in a name; npos when there is none.
size_t last_separator(std::string_view name);
// Position of the last '\' or '/' separator in a name; npos when there is none.
size_t last_path_separator(std::string_view name);

// The program's own path and folder (files looked for "beside the program").
std::string program_path();
std::string program_dir();

// Case-insensitive ASCII compare, byte-wise for everything else.
bool iequals(std::string_view a, std::string_view b);
// The same for file names, character by character (a Shift-JIS trail byte is not folded).
bool names_equal(std::string_view a, std::string_view b);

}  // namespace dos
