/*
 * Hands out a file's bytes one at a time from a single block in memory, and builds tokens and
 * lines from them. The readers look at the byte under cur_ and then consume it; consuming the last
 * one loads the next block, so cur_ is valid whenever fill or consume has reported success. count_
 * holds the unread bytes of the block.
 */
#include "movieconv/text_scanner.h"

#include <cstring>

#include "platform/dos/files.h"

namespace movieconv {

// strchr also matches the string's own terminator, so without the first test a zero byte would
// count as a delimiter.
bool TextScanner::is_delimiter(uint8_t b) { return b != 0 && std::strchr("{}(),;/*", b) != nullptr; }

TextScanner::TextScanner(const char* path) : buf_(new uint8_t[kBlock + 1]()) {
  cur_ = buf_.get();
  fp_ = dos::open_existing(path, "rb");
  if (!fp_) return;
  more_ = 1;
  count_ = 0;
  // The first block is read here, so an empty file is closed at once and is_open gives 0 for it.
  if (fill()) {
    name_ = path;
    line_ = 0;
  } else {
    std::fclose(fp_);
    fp_ = nullptr;
  }
}

TextScanner::~TextScanner() {
  if (fp_) std::fclose(fp_);
}

int TextScanner::fill() {
  if (count_ > 0) return 1;
  if (!more_ || !fp_ || !buf_) return 0;
  size_t n = std::fread(buf_.get(), 1, kBlock, fp_);
  count_ = static_cast<int16_t>(n);
  if (n == kBlock) {
    // The first byte of the next block is kept behind this one.
    int c = std::fgetc(fp_);
    buf_[kBlock] = c == EOF ? 0 : static_cast<uint8_t>(c);
    if (c != EOF) std::ungetc(c, fp_);
  } else {
    // A short block marks the end. A file of exactly 4096 bytes leaves more_ at 1, and the next
    // fill reads 0 bytes and clears it.
    more_ = 0;
  }
  cur_ = buf_.get();
  return count_ > 0 ? 1 : 0;
}

int TextScanner::skip_blanks() {
  if (!fill()) return 0;
  while (is_blank(*cur_)) {
    if (*cur_ == '\n') ++line_;
    if (!consume()) return 0;
  }
  return *cur_;
}

size_t TextScanner::get_token(char* out, size_t out_size) {
  size_t len = 0;
  size_t room = out_size ? out_size - 1 : 0;
  if (out_size) out[0] = '\0';
  if (!fill() || !skip_blanks()) return 0;

  // Keeps a byte while there is room; a lead byte only with room for its second byte.
  bool dropping = false;
  auto take = [&](uint8_t b, bool lead) {
    if (dropping) return;
    if (len + (lead ? 2 : 1) > room) {
      dropping = true;
      return;
    }
    out[len++] = static_cast<char>(b);
  };

  uint8_t first = *cur_;
  bool lead = is_lead_byte(first);
  take(first, lead);
  bool more = consume();
  if (!more || is_delimiter(first)) {
    if (out_size) out[len] = '\0';
    return len;
  }
  if (first == '\'' || first == '"') quote_ = first;

  while (quote_ || !is_blank(*cur_)) {
    uint8_t b = *cur_;
    if (b == quote_)
      quote_ = 0;
    else if (b == '\'' || b == '"')
      quote_ = b;
    // The second byte of a double-byte character can equal '{' or '}', so it must not end the
    // token.
    if (!quote_ && !lead && is_delimiter(b)) break;
    bool starts_pair = false;
    if (lead) {
      lead = false;  // b is the second byte of a double-byte character
    } else {
      lead = is_lead_byte(b);
      starts_pair = lead;
    }
    take(b, starts_pair);
    if (!consume()) break;
  }
  if (out_size) out[len] = '\0';
  return len;
}

size_t TextScanner::get_line(char* out, size_t out_size) {
  size_t len = 0;
  size_t room = out_size ? out_size - 1 : 0;
  while (fill()) {
    uint8_t b = *cur_;
    if (b == '\n') {
      ++line_;
      consume();
      break;
    }
    if (len < room) out[len++] = static_cast<char>(b);
    consume();
  }
  if (out_size) out[len] = '\0';
  return len;
}

}  // namespace movieconv
