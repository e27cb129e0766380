// A buffered reader of text tokens: words separated by blanks, the one-character
// delimiters "{}(),;/*", quoted runs in ' or " that may hold blanks, and Shift-JIS
// double-byte characters kept whole. It also reads whole lines and counts the line
// feeds it passes. The file is read in blocks of 4096 bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace movieconv {

class TextScanner {
 public:
  static constexpr size_t kBlock = 4096;

  explicit TextScanner(const char* path);
  ~TextScanner();
  TextScanner(const TextScanner&) = delete;
  TextScanner& operator=(const TextScanner&) = delete;

  int is_open() const { return fp_ ? 1 : 0; }
  const char* file_name() const { return name_.c_str(); }
  int16_t line_number() const { return line_; }

  // 1 when at least one byte is available, reading the next block when the buffer is
  // used up; 0 at the end of the data.
  int fill();
  // Skips blanks (bytes 0..32); the first other byte, or 0 at the end of the data.
  int skip_blanks();
  // Copies the next token into out (NUL-terminated) and returns its length; 0 at the end
  // of the data. A token longer than out_size - 1 bytes is read whole but only its first
  // bytes are kept (never half of a double-byte character).
  size_t get_token(char* out, size_t out_size);
  // Copies the rest of the line, without its line feed, into out (NUL-terminated) and
  // returns its length; bytes beyond out_size - 1 are consumed and dropped.
  size_t get_line(char* out, size_t out_size);

  static bool is_blank(uint8_t b) { return b <= 32; }
  static bool is_lead_byte(uint8_t b) { return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
  static bool is_delimiter(uint8_t b);

 private:
  // Moves past the byte at cur_ and makes sure of the next one; false at the end.
  bool consume() {
    ++cur_;
    --count_;
    return fill() != 0;
  }

  FILE* fp_ = nullptr;
  std::unique_ptr<uint8_t[]> buf_;  // kBlock bytes and the first byte of the next block
  const uint8_t* cur_ = nullptr;
  int16_t count_ = 0;
  int16_t more_ = 0;
  uint8_t quote_ = 0;
  std::string name_;  // the name as given, whole
  int16_t line_ = 0;
};

}  // namespace movieconv
