// TextScanner against a tokeniser that reads the whole text from memory, written apart
// from the scanner's block buffer: random texts around and across the 4096-byte block
// edges must give the same tokens, lines, skipped blanks and line counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "movieconv/text_scanner.h"

namespace {

// The token rules over a string in memory.
class WholeTextModel {
 public:
  explicit WholeTextModel(std::string text) : t_(std::move(text)) {}

  // Returns the next byte without consuming it, or 0 at the end. NUL counts as a blank and is
  // skipped, so 0 can't be mistaken for a byte of the text.
  int skip_blanks() {
    while (i_ < t_.size() && byte(i_) <= 32) {
      if (t_[i_] == '\n') ++line_;
      ++i_;
    }
    return i_ < t_.size() ? byte(i_) : 0;
  }

  // Reads one token, empty only at the end of the text. Line feeds inside a quoted run are taken
  // without raising the line count, since only skip_blanks and line add to it.
  std::string token() {
    std::string out;
    if (skip_blanks() == 0) return out;
    uint8_t first = byte(i_++);
    out += static_cast<char>(first);
    // A delimiter is a token by itself only when it comes first.
    if (i_ == t_.size() || delimiter(first)) return out;
    uint8_t quote = (first == '\'' || first == '"') ? first : 0;
    bool after_lead = lead(first);
    // Outside quotes a blank ends the token even straight after a lead byte, so E0 20 yields a
    // token of E0 alone.
    while (i_ < t_.size() && (quote || byte(i_) > 32)) {
      uint8_t b = byte(i_);
      if (quote && b == quote)
        quote = 0;
      else if (b == '\'' || b == '"')
        quote = b;
      // The delimiter stays unread and becomes the next token. After a lead byte it is taken as
      // the second half of a character: 81 7B stays together.
      if (!quote && !after_lead && delimiter(b)) break;
      // A second byte never counts as a lead byte itself, so in 81 81 7B the brace does end the
      // token.
      after_lead = !after_lead && lead(b);
      out += static_cast<char>(b);
      ++i_;
    }
    return out;
  }

  // Takes the rest of the current line, dropping the line feed but keeping CR and NUL. An empty
  // result may be an empty line or the end of the text.
  std::string line() {
    std::string out;
    while (i_ < t_.size()) {
      char c = t_[i_++];
      if (c == '\n') {
        ++line_;
        break;
      }
      out += c;
    }
    return out;
  }

  int line_number() const { return line_; }

 private:
  uint8_t byte(size_t i) const { return static_cast<uint8_t>(t_[i]); }
  static bool lead(uint8_t b) { return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
  // The view leaves out the literal's terminator, so NUL isn't matched as a delimiter.
  static bool delimiter(uint8_t b) { return std::string_view("{}(),;/*").find(static_cast<char>(b)) != std::string_view::npos; }

  std::string t_;
  size_t i_ = 0;
  int line_ = 0;
};

std::string random_text(std::mt19937& rng, size_t size) {
  static const std::string pieces[] = {"a", "word", "x1", " ", "  ", "\t", "\n", "\r\n", std::string(1, '\0'),
                                       "{", "}", "(", ")", ",", ";", "/", "*", "'", "\"", "\x81\x40", "\x9F{",
                                       "\xE0 ", "\xFC\n", "\x81", "\xA5", "\xDF", "\xFD", "\xFF"};
  std::string text;
  while (text.size() < size) {
    size_t k = rng() % std::size(pieces);
    // Quotes are rare, so most runs close within a few tokens.
    if ((pieces[k] == "'" || pieces[k] == "\"") && rng() % 4 != 0) k = 1;
    text += pieces[k];
  }
  // The last piece may overshoot; cutting to the exact size can also leave a lone lead byte or an
  // open quote at the end.
  text.resize(size);
  return text;
}

TEST(TextScannerModel, AgreesWithAWholeTextModelAcrossBlockEdges) {
  const auto dir = std::filesystem::temp_directory_path() / ("kx_textmodel_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "t.txt").string();
  // The fixed seed makes each run use the same texts and operations, so a reported round and op
  // can be reproduced.
  std::mt19937 rng(4096);
  const size_t block = movieconv::TextScanner::kBlock;
  std::vector<char> buf(3 * block);
  for (int round = 0; round < 300; ++round) {
    // Six sizes sit on or beside a block edge and the seventh is random. The 1 + avoids an empty
    // text, because the scanner reports an empty file as not open.
    size_t sizes[] = {block - 1, block, block + 1, 2 * block - 1, 2 * block, 2 * block + 1, 1 + rng() % (3 * block)};
    std::string text = random_text(rng, sizes[round % std::size(sizes)]);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);

    movieconv::TextScanner scanner(path.c_str());
    ASSERT_EQ(scanner.is_open(), 1);
    WholeTextModel model(text);
    for (int op = 0;; ++op) {
      // One operation in ten skips blanks, one reads a line and eight read tokens, so the calls
      // mix at arbitrary positions.
      int kind = static_cast<int>(rng() % 10);
      std::string want, got;
      if (kind == 0) {
        int w = model.skip_blanks();
        ASSERT_EQ(scanner.skip_blanks(), w) << "round " << round << " op " << op;
        if (w == 0) break;
        // The line count after a skip is compared by the next token or line read.
        continue;
      }
      if (kind == 1) {
        want = model.line();
        got.assign(buf.data(), scanner.get_line(buf.data(), buf.size()));
      } else {
        want = model.token();
        // Building the string from the returned length keeps NULs inside quoted runs and lines in
        // the comparison.
        got.assign(buf.data(), scanner.get_token(buf.data(), buf.size()));
      }
      ASSERT_EQ(got, want) << "round " << round << " op " << op;
      ASSERT_EQ(scanner.line_number(), model.line_number()) << "round " << round << " op " << op;
      // An empty line can occur in mid-text, so only an empty token ends the round.
      if (kind != 1 && want.empty()) break;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
