/*
 * Checks how a TextScanner cuts a text file into tokens and lines. The fixture gives each test a
 * fresh scratch folder, the tests write byte strings there, and a scanner opened on the resulting
 * path reads them back. Token and line reads share one position and one line count, so in the
 * tests that mix them the order of calls is part of what is checked. Both return the number of
 * bytes stored in the caller's buffer, and 0 once nothing is left.
 */
#include "movieconv/text_scanner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using movieconv::TextScanner;

class TextScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    // The process id keeps parallel runs apart, and the static counter keeps tests within one
    // process apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("kx_textscan_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& data) {
    std::string path = (dir_ / name).string();
    // Binary mode and the explicit size keep CR, LF and NUL bytes exactly as given; an existing
    // file is overwritten, so one name can serve many cases.
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    return path;
  }

  static std::vector<std::string> tokens(TextScanner& s) {
    std::vector<std::string> out;
    char buf[256];
    while (size_t n = s.get_token(buf, sizeof buf)) {
      // The returned length must agree with the terminator's position; a NUL stored inside a token
      // would make them differ.
      EXPECT_EQ(n, std::string(buf).size());
      out.emplace_back(buf, n);
    }
    return out;
  }

  std::filesystem::path dir_;
};

struct TokenCase {
  const char* what;
  std::string text;
  std::vector<std::string> tokens;
};

TEST_F(TextScannerTest, SplitsTextIntoTokens) {
  // The NUL case passes its length, 8, since a plain literal would end at the NUL. The high-byte
  // literals are split before "b" because b is a hex digit and would be drawn into the escape.
  const std::vector<TokenCase> cases = {
      {"delimiters stand alone", "abc{def} ghi", {"abc", "{", "def", "}", "ghi"}},
      {"all eight delimiters", "a(b,c);d/e*f", {"a", "(", "b", ",", "c", ")", ";", "d", "/", "e", "*", "f"}},
      {"quoted run keeps blanks and quotes", "'a b' c", {"'a b'", "c"}},
      {"delimiters inside quotes", "\"x{y} z\"w", {"\"x{y} z\"w"}},
      {"the other quote takes over as the closing quote", "'a\"b c\" d", {"'a\"b c\"", "d"}},
      {"quote inside a word opens a run", "ab'c d'e f", {"ab'c d'e", "f"}},
      {"blanks include tab, CR, NUL", std::string("a\tb\r\nc\0d", 8), {"a", "b", "c", "d"}},
      {"high bytes never end a token", "a\xA0\xFD\xFE\xFF" "b c", {"a\xA0\xFD\xFE\xFF" "b", "c"}},
      {"second byte 0x7B stays with its lead byte", "x\x81{y z", {"x\x81{y", "z"}},
      {"token starting with a lead byte", "\xE0}q{", {"\xE0}q", "{"}},
      {"lone lead byte at the end", "ab \x82", {"ab", "\x82"}},
      {"only blanks", " \n\t ", {}},
  };
  for (const auto& c : cases) {
    TextScanner s(write("t.txt", c.text).c_str());
    EXPECT_EQ(tokens(s), c.tokens) << c.what;
  }
}

TEST_F(TextScannerTest, CountsLineFeedsBetweenTokensAndLines) {
  TextScanner s(write("lines.txt", "first line\n  a\n\n'q\nr' b\nrest of it\nlast").c_str());
  ASSERT_TRUE(s.is_open());
  char buf[64];
  ASSERT_EQ(s.get_line(buf, sizeof buf), 10u);
  EXPECT_STREQ(buf, "first line");
  EXPECT_EQ(s.line_number(), 1);
  ASSERT_EQ(s.get_token(buf, sizeof buf), 1u);
  EXPECT_EQ(s.line_number(), 1);  // the line feed after "a" is still ahead
  // Two line feeds skipped; the one inside the quoted run is not counted.
  ASSERT_EQ(s.get_token(buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "'q\nr'");
  EXPECT_EQ(s.line_number(), 3);
  EXPECT_EQ(s.get_token(buf, sizeof buf), 1u);
  // get_line takes the rest of the current line (its line feed only).
  EXPECT_EQ(s.get_line(buf, sizeof buf), 0u);
  // The file holds six line feeds and the quoted one is never counted, so the count ends at 5.
  EXPECT_EQ(s.line_number(), 4);
  EXPECT_EQ(s.get_line(buf, sizeof buf), 10u);
  EXPECT_STREQ(buf, "rest of it");
  EXPECT_EQ(s.get_line(buf, sizeof buf), 4u);  // ends without a line feed
  EXPECT_STREQ(buf, "last");
  EXPECT_EQ(s.line_number(), 5);
  // An empty line returned 0 above as well, so the result alone does not tell the end of the file.
  EXPECT_EQ(s.get_line(buf, sizeof buf), 0u);
  EXPECT_EQ(s.get_token(buf, sizeof buf), 0u);
  EXPECT_STREQ(buf, "");
}

TEST_F(TextScannerTest, ReadsAcrossBlocks) {
  // Exactly one block: read whole, and the next fill finds no more data.
  std::string block(TextScanner::kBlock, 'x');
  block[TextScanner::kBlock - 2] = ' ';
  TextScanner one(write("one.txt", block).c_str());
  // Must hold kBlock - 2 bytes and a terminator, or the first token would be cut.
  char buf[8192];
  EXPECT_EQ(one.get_token(buf, sizeof buf), TextScanner::kBlock - 2);
  EXPECT_EQ(one.get_token(buf, sizeof buf), 1u);
  EXPECT_EQ(one.fill(), 0);
  EXPECT_EQ(one.get_token(buf, sizeof buf), 0u);

  // A token and a double-byte character that straddle the block boundary.
  std::string text(TextScanner::kBlock - 3, ' ');
  // The blanks leave three bytes in the block: a, b and the lead byte 0x81. The { opens the next
  // block and would split off as a delimiter if the pairing were lost there.
  text += "ab\x81{cd e";
  TextScanner two(write("two.txt", text).c_str());
  EXPECT_EQ(tokens(two), (std::vector<std::string>{"ab\x81{cd", "e"}));
}

TEST_F(TextScannerTest, KeepsOnlyWhatFitsTheCallersBuffer) {
  TextScanner s(write("long.txt", "abcdefgh abc\x81\x40 next\nlong line here\nz").c_str());
  // Room for four bytes and the terminator. The unread "efgh" is dropped, not returned as the next
  // token.
  char buf[5];
  EXPECT_EQ(s.get_token(buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "abcd");
  // The lead byte has no room for its second byte, so neither is kept.
  EXPECT_EQ(s.get_token(buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(s.get_token(buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "next");
  EXPECT_EQ(s.get_line(buf, sizeof buf), 0u);  // rest of the line "next" ended
  EXPECT_EQ(s.get_line(buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "long");
  EXPECT_EQ(s.get_token(buf, sizeof buf), 1u);
  EXPECT_STREQ(buf, "z");
}

TEST_F(TextScannerTest, MissingOrEmptyFileIsNotOpen) {
  for (std::string path : {write("empty.txt", ""), (dir_ / "none.txt").string()}) {
    TextScanner s(path.c_str());
    EXPECT_EQ(s.is_open(), 0) << path;
    // Filled beforehand so the check below proves that get_token stores an empty string even with
    // no file open.
    char buf[16] = "junk";
    EXPECT_EQ(s.get_token(buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(s.get_line(buf, sizeof buf), 0u);
    EXPECT_EQ(s.skip_blanks(), 0);
    EXPECT_STREQ(s.file_name(), "");
  }
}

TEST_F(TextScannerTest, KeepsNameAndFindsFileCaseInsensitively) {
  write("MIXED.TXT", "x");
  std::string path = (dir_ / "mixed.txt").string();
  TextScanner s(path.c_str());
  ASSERT_TRUE(s.is_open());
  // The name is the one asked for, not the upper-case spelling on disk.
  EXPECT_EQ(std::string(s.file_name()), path);

  // A long path is kept whole (it lives only in memory).
  std::string long_path = write(std::string(200, 'n'), "y");
  TextScanner l(long_path.c_str());
  ASSERT_TRUE(l.is_open());
  EXPECT_EQ(std::string(l.file_name()), long_path);
}

}  // namespace
