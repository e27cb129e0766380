// An output file that appears only when it is complete: the data goes to a temporary
// file in the target's folder, commit() flushes, closes and puts it in place, and a file
// that is never committed (an error, an exit) is dropped.
//
// The rules every output follows:
//   - An existing output that is a symbolic link keeps the link: the file it names (in
//     the end, through further links) is replaced, and a dangling link gets its target
//     created.
//   - An existing output that is no regular file (a FIFO, a device, a socket, a folder)
//     is never replaced: open() refuses it, and the tools refuse it before they read any
//     input (output_kind_ok).
//   - Where the file system allows it, the temporary file has no name until commit()
//     links it in (O_TMPFILE), so that even a killed process leaves nothing behind;
//     elsewhere it is a hidden file ".kx3d-out-XXXXXX" beside the target.
//   - The tools refuse an output that is one of the run's own inputs before they write
//     anything (OutputIdentity).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace dos {

// Switches of the output files; a normal run keeps the defaults.
struct OutputFileState {
  bool unnamed_temporaries = true;  // false: always the named temporary (tests)
};
OutputFileState& output_file_state();

// The path an output of this name writes: the host path as given, or, when that is a
// symbolic link, the file the link names in the end (for a dangling link the file it
// would create). Empty for an empty name or a loop of links.
std::string output_target(std::string_view name);

// The file an append to this name opens (open_existing): the name as given when it
// exists, else the existing file found without regard to case, else the name as given.
std::string appended_name(std::string_view name);

// False when the output exists and is no regular file (a FIFO, a device, a socket, a
// folder, a loop of links): such an output is refused, never replaced. A missing one,
// or one whose folder cannot be looked at, is left to the open to judge.
bool output_kind_ok(std::string_view name);

// An output by the identity (device and inode) of the existing file it would replace,
// to tell whether it is one of the run's inputs, whatever names or links lead to them.
class OutputIdentity {
 public:
  explicit OutputIdentity(std::string_view output_name);
  // True when the input of this name (found as inputs are opened: the name as given,
  // else without regard to case) is the file the output would replace.
  bool is(std::string_view input_name) const;

 private:
  bool exists_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

// The first of the inputs that an output of this name would replace; nullptr if none.
const std::string* input_replaced_by(std::string_view output, std::span<const std::string> inputs);

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the file; false when the temporary file cannot be created or the output
  // exists and is no regular file.
  bool open(std::string_view name);
  bool is_open() const { return fp_ != nullptr || fd_ >= 0; }
  FILE* stream() const { return fp_; }
  const std::string& name() const { return name_; }

  // Hands the stream to a writer that closes it itself; the file is still put in place
  // by commit(), which must come after that close. nullptr when no stream is open.
  FILE* take_stream();

  bool write(const void* data, size_t n);
  bool put_u8(uint8_t v);
  bool put_u16le(uint16_t v);
  bool put_u32le(uint32_t v);
  bool put_u16be(uint16_t v);
  bool put_u32be(uint32_t v);
  // Moves the write position (for headers completed at the end).
  bool seek(long offset);
  long tell() const;

  // True when every write so far succeeded.
  bool good() const { return fp_ != nullptr && !failed_; }

  // Flushes, closes and puts the file in place; false (and no file) on any error.
  bool commit();
  // Drops the temporary file.
  void discard();

 private:
  void close_file();

  FILE* fp_ = nullptr;
  int fd_ = -1;           // the file's descriptor kept once the stream is handed out
  bool failed_ = false;
  std::string name_;
  std::string temp_;      // the named temporary; empty for an unnamed one
  std::string target_;
  std::string folder_;    // the target's folder ("" for the current one, else with '/')
};

}  // namespace dos
