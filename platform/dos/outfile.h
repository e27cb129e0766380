// An output file that appears only when it is complete: the data goes to a temporary
// file beside the target, commit() flushes, closes and renames it into place, and a
// file that is never committed (an error, an exit) is removed.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace dos {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the file; false when the temporary file cannot be created.
  bool open(std::string_view name);
  bool is_open() const { return fp_ != nullptr; }
  FILE* stream() const { return fp_; }
  const std::string& name() const { return name_; }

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

  // Flushes, closes and renames into place; false (and no file) on any error.
  bool commit();
  // Drops the temporary file.
  void discard();

 private:
  FILE* fp_ = nullptr;
  bool failed_ = false;
  std::string name_;
  std::string temp_;
  std::string target_;
};

}  // namespace dos
