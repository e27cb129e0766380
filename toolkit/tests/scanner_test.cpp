/*
 * Runs the token scanner, its number, name and vector readers and the error reporter on small
 * files written on the spot. The scanner keeps its state in globals, and scan_open already reads
 * the first token, so a test opens a file, steps on and compares those globals. Reports go to
 * standard output, which stays captured from SetUp to TearDown; output() hands over the text so
 * far and starts a new capture. Fatal reports arrive as a dos::ToolExit exception, which
 * expect_fatal catches.
 */
#include "toolkit/scanner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/exit.h"
#include "platform/dos/textout.h"

namespace {

namespace fs = std::filesystem;

// Writes scanner input into a scratch folder, opens it and captures what the
// reporter prints.
class ScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected messages are UTF-8 literals, so the charset is fixed before anything is
    // printed. A test may switch it; TearDown resets it.
    dos::set_output_charset(dos::Charset::Utf8);
    // The process id keeps parallel test processes apart, the serial number the tests within one
    // process.
    static int serial = 0;
    dir_ = fs::temp_directory_path() /
           ("kx_scanner_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    fs::create_directories(dir_);
    ::testing::internal::CaptureStdout();
  }
  void TearDown() override {
    std::fflush(stdout);
    ::testing::internal::GetCapturedStdout();
    // Some tests have closed the file themselves, so a second close must do no harm. It comes
    // before the folder is deleted.
    scan_close();
    dos::reset_output_charset();
    fs::remove_all(dir_);
  }

  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = (dir_ / name).string();
    // Binary mode and the explicit size keep CR, LF, NUL and 0x1A bytes exactly as the test gives
    // them.
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
  // The default name is reused, so a second open overwrites the first file. A test that has not
  // closed the first one passes another name.
  std::string open(const std::string& bytes, const std::string& name = "t.suf") {
    std::string path = write(name, bytes);
    scan_open(path.c_str());
    return path;
  }
  // Everything printed since the last call.
  std::string output() {
    std::fflush(stdout);
    // This ends the running capture. TearDown and the next output() each end one too, so a new one
    // must be running on return.
    std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();
    return out;
  }
  // Expects the program to end with exit code 20 inside f.
  template <typename F>
  void expect_fatal(F f) {
    // The exit unwinds to here, so the rest of f is skipped while the test goes on and can still
    // look at the globals and the printed text.
    try {
      f();
      ADD_FAILURE() << "expected a fatal report";
    } catch (const dos::ToolExit& e) {
      EXPECT_EQ(e.code, 20);
    }
  }

  fs::path dir_;
};

struct Tok {
  int code;
  std::string text;
  bool operator==(const Tok&) const = default;
};
// Google Test finds this by argument-dependent lookup; without it a mismatch would list the tokens
// as raw bytes.
std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << "{" << t.code << ", \"" << t.text << "\"}";
}

// A run need not be a well-formed number to count as TOKEN_NUMBER: "-", ".", "e" and "1.2.3" do,
// while "x+y-z.w" is a name. Keywords match in lower case only, so "OBJ" is a plain name.
TEST_F(ScannerTest, SplitsAndClassifiesTokens) {
  const int N = TOKEN_NUMBER, W = TOKEN_NAME;
  const std::string long40(40, 'a');
  // The input with an embedded NUL needs explicit lengths, as the plain constructor would stop
  // there. Literals such as "\xa0" "b" are split because b is a hex digit and would extend the
  // escape.
  const struct {
    std::string input;
    std::vector<Tok> expected;
  } cases[] = {
      {"obj OBJ Obj name_1", {{KW_OBJ, "obj"}, {W, "OBJ"}, {W, "Obj"}, {W, "name_1"}}},
      {"amb vec uvshade rotz", {{KW_AMB, "amb"}, {KW_VEC, "vec"}, {KW_UVSHADE, "uvshade"},
                                {KW_ROTZ, "rotz"}}},
      {"12 -3.5 1e+5 - + . e E12 1.2.3",
       {{N, "12"}, {N, "-3.5"}, {N, "1e+5"}, {N, "-"}, {N, "+"}, {N, "."}, {N, "e"},
        {N, "E12"}, {N, "1.2.3"}}},
      {"abc(1)", {{W, "abc"}, {TOKEN_LPAREN, "("}, {N, "1"}, {TOKEN_RPAREN, ")"}}},
      {"{}a,b", {{TOKEN_LBRACE, "{"}, {TOKEN_RBRACE, "}"}, {W, "a"}, {W, ","}, {W, "b"}}},
      // A run of word characters is one token however long it is.
      {long40, {{W, long40}}},
      {std::string(45, '7') + "(", {{N, std::string(45, '7')}, {TOKEN_LPAREN, "("}}},
      {"x+y-z.w", {{W, "x+y-z.w"}}},
      // Shift-JIS bytes and DEL are one-character tokens; NUL, tab, CR and 0x1A blanks.
      {std::string("a\x82\xa0" "b\x7f", 5) + std::string("\0\t\r\x1a" "c", 5),
       {{W, "a"}, {W, "\x82"}, {W, "\xa0"}, {W, "b"}, {W, "\x7f"}, {W, "c"}}},
      // Comments: empty, back to back, with "**/", not nested; a lone "/" is a token.
      {"a/**/b", {{W, "a"}, {W, "b"}}},
      {"a/*1*//*2*/ /*3*/b", {{W, "a"}, {W, "b"}}},
      {"a/* x /* y **/b */", {{W, "a"}, {W, "b"}, {W, "*"}, {W, "/"}}},
      {"a/b /", {{W, "a"}, {W, "/"}, {W, "b"}, {W, "/"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    open(c.input);
    std::vector<Tok> got;
    // At the end scan_next sets scan_eof and leaves the last token in place, so the flag has to be
    // tested before each push or that token would be recorded twice.
    while (!scan_eof) {
      got.push_back({token, token_text});
      scan_next();
    }
    EXPECT_EQ(got, c.expected);
    // At the end the last token stays current.
    EXPECT_EQ(token, c.expected.back().code);
    EXPECT_EQ(token_text, c.expected.back().text);
    scan_close();
  }
  // Stray bytes and odd numbers are plain tokens to the scanner: none of the inputs may cause a
  // report.
  EXPECT_EQ(output(), "");
}

TEST_F(ScannerTest, CountsLinesByLineFeedsIncludingComments) {
  open("a\r\nb /* one\r\n two */\n\n c\n");
  EXPECT_EQ(scan_line, 1);
  scan_next();
  EXPECT_EQ(token_text, "b");
  EXPECT_EQ(scan_line, 2);
  scan_next();
  EXPECT_EQ(token_text, "c");
  EXPECT_EQ(scan_line, 5);
  scan_next();
  EXPECT_TRUE(scan_eof);
  // The last line feed counts although nothing follows it.
  EXPECT_EQ(scan_line, 6);
}

TEST_F(ScannerTest, LineCounterDoesNotWrapPast16Bits) {
  open(std::string(40000, '\n') + "x");
  EXPECT_EQ(token_text, "x");
  EXPECT_EQ(scan_line, 40001);
  report_error(LEVEL_WARNING, "w", nullptr);
  EXPECT_NE(output().find("40001 : w"), std::string::npos);
}

TEST_F(ScannerTest, OpenResetsStateAndFindsNameCaseInsensitively) {
  // The file exists in upper case only, so on a case-sensitive file system scan_open has to look
  // for a matching name.
  write("MODEL.SUF", "obj");
  std::string lower = (dir_ / "model.suf").string();
  // Nonzero leftovers make sure that the zeros found below come from scan_open.
  error_level = 15;
  error_count = 7;
  scan_open(lower.c_str());
  EXPECT_EQ(token, KW_OBJ);
  EXPECT_FALSE(scan_eof);
  EXPECT_EQ(error_level, 0);
  EXPECT_EQ(error_count, 0);
  // The name is kept as the caller spelled it, not as it is found on the disk.
  EXPECT_EQ(scan_file_name, lower);
  scan_close();
  EXPECT_EQ(scan_file_name, "");
}

TEST_F(ScannerTest, UnopenableFileIsFatal) {
  // A file that cannot be opened; a name longer than 63 characters is shown whole.
  std::string missing = (dir_ / (std::string(100, 'n') + ".suf")).string();
  expect_fatal([&] { scan_open(missing.c_str()); });
  // The path appears twice, as the file column and as the message argument. The line is 1 although
  // nothing was read.
  EXPECT_EQ(output(), missing + "  1 : ファイル " + missing + " がオープンできません。\n");
}

TEST_F(ScannerTest, FatalMessagesCarryFileAndLine) {
  const struct {
    std::string input;
    int steps;  // scan_next calls after the open
    std::string line;
  } cases[] = {
      {"a", 2, "  1 : エンドオブファイルになりました。\n"},
      {"a\n/* open\ncomment", 1, "  3 : エンドオブファイルになりました。\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::string path = write("f.suf", c.input);
    // The cases are not closed in between, so scan_open must cope with the state a fatal exit
    // leaves behind.
    scan_open(path.c_str());
    expect_fatal([&] {
      for (int i = 0; i < c.steps; ++i) scan_next();
    });
    EXPECT_EQ(output(), path + c.line);
  }
}

TEST_F(ScannerTest, ScanRealAndIntConvertLeadingNumber) {
  open("1.5 -2 +3 1e3 - e . 1.2.3 1e E5 1e999 70000 -70000 12.7 zz 4");
  // Each call converts the longest leading number of the current token and moves on: "1.2.3" gives
  // 1.2 and "1e" gives 1. Tokens without a leading number, such as "e" or "E5", give 0.
  for (double expected : {1.5, -2.0, 3.0, 1000.0, 0.0, 0.0, 0.0, 1.2, 1.0, 0.0})
    EXPECT_EQ(scan_real(), expected);
  EXPECT_TRUE(std::isinf(scan_real()));
  EXPECT_EQ(scan_int(), 4464);   // 70000 cut to 16 bits
  // The low 16 bits are read as signed: -70000 + 65536 = -4464.
  EXPECT_EQ(scan_int(), -4464);
  // The fraction is dropped, not rounded.
  EXPECT_EQ(scan_int(), 12);
  // Error 11 depends on the token's class, not on how much of it converts, so even "-" and "."
  // stay silent.
  EXPECT_EQ(output(), "");
  // A non-number is error 11, gives 0 and is consumed.
  EXPECT_EQ(scan_real(), 0.0);
  EXPECT_EQ(token_text, "4");
  EXPECT_EQ(error_level, LEVEL_ERROR);
  EXPECT_EQ(error_count, 1);
  EXPECT_NE(output().find("  1 : 数字が必要です。\n"), std::string::npos);
}

TEST_F(ScannerTest, NumbersAreReadWithAllTheirDigits) {
  const std::string root_half = "0.70710678118654752440084436210485";
  // This is 1e399, above the largest double of about 1.8e308.
  const std::string digits400 = "1" + std::string(399, '0');
  open(root_half + " " + std::string(40, '0') + "12.5\n" + digits400 + " 1e400 -1e400 2");
  EXPECT_DOUBLE_EQ(scan_real(), 0.7071067811865476);
  EXPECT_EQ(scan_real(), 12.5);
  // Without a handler a number too large for a double gives its infinity.
  EXPECT_TRUE(std::isinf(scan_real()));
  // The handler below captures nothing, so it can reach only static data. That outlives the test
  // and is cleared in case the test is repeated in one process.
  static std::vector<std::pair<std::string, int>> overflows;
  overflows.clear();
  // Noting scan_line inside the handler shows that it runs while the scanner is still on the
  // number's own line.
  scan_overflow = [](const char* text) { overflows.emplace_back(text, scan_line); };
  EXPECT_TRUE(std::isinf(scan_real()));
  EXPECT_TRUE(std::isinf(scan_real()));
  EXPECT_EQ(scan_real(), 2.0);
  // The hook is global and would otherwise stay set for the following tests.
  scan_overflow = nullptr;
  EXPECT_EQ(overflows, (std::vector<std::pair<std::string, int>>{{"1e400", 2}, {"-1e400", 2}}));
  EXPECT_EQ(output(), "");
}

TEST_F(ScannerTest, ScanVectorReadsThreeReals) {
  open("1 2.5 -3 next");
  Vector v{};
  scan_vector(v);
  EXPECT_EQ(v.x, 1.0);
  EXPECT_EQ(v.y, 2.5);
  EXPECT_EQ(v.z, -3.0);
  EXPECT_EQ(token_text, "next");
}

TEST_F(ScannerTest, ScanNameAcceptsIdentifiersAndReportsOthers) {
  open("good_1.x obj 12 a+b n(1 2) after");
  char name[NAME_SIZE] = "stale";
  scan_name(name);
  EXPECT_STREQ(name, "good_1.x");
  scan_name(name);  // a keyword's text is a valid name
  EXPECT_STREQ(name, "obj");
  EXPECT_EQ(output(), "");

  // Invalid names are reported with their text, consumed, and leave the buffer empty.
  scan_name(name);
  EXPECT_STREQ(name, "");
  std::strcpy(name, "stale");
  // "a+b" reaches scan_name as one word, since + is a word character; it is the stricter name
  // check that refuses it.
  scan_name(name);
  EXPECT_STREQ(name, "");
  std::string out = output();
  EXPECT_NE(out.find("名前（12）がおかしい\n"), std::string::npos) << out;
  EXPECT_NE(out.find("名前（a+b）がおかしい\n"), std::string::npos) << out;

  // A "(" after the name is error 14; the arguments are skipped past the ")".
  scan_name(name);
  EXPECT_STREQ(name, "n");
  EXPECT_EQ(token_text, "after");
  EXPECT_NE(output().find("引数の処理はできません。\n"), std::string::npos);
  // Counted are "12", "a+b" and the argument list of n.
  EXPECT_EQ(error_count, 3);

  // A "(" taken as the name at the end of the file stays current: error 14, and skipping
  // to its ")" meets the end of the file.
  open("(", "end.suf");
  expect_fatal([&] { scan_name(name); });
  out = output();
  EXPECT_NE(out.find("名前（(）がおかしい\n"), std::string::npos) << out;
  EXPECT_NE(out.find("引数の処理はできません。\n"), std::string::npos) << out;
  EXPECT_NE(out.find("エンドオブファイルになりました。\n"), std::string::npos) << out;
}

TEST_F(ScannerTest, NamesLongerThan31CharactersAreRefusedWithTheirText) {
  // The second name has 1 + 31 = 32 characters, one too many. It is refused and not shortened,
  // because two long names could become equal when cut.
  const std::string n31(31, 'n'), n32 = "a" + std::string(31, 'b');
  open(n31 + " " + n32 + " after");
  char name[NAME_SIZE] = "stale";
  scan_name(name);
  EXPECT_EQ(name, n31);
  EXPECT_EQ(output(), "");
  scan_name(name);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(token_text, "after");
  EXPECT_EQ(error_count, 1);
  EXPECT_NE(output().find("  1 : 名前（" + n32 + "）が長すぎます。（３１文字まで)\n"), std::string::npos);
}

TEST_F(ScannerTest, ScanNameFitsLargerAndSmallerBuffers) {
  open("abcdefgh abcdefgh");
  char wide[64];
  scan_name(wide);
  EXPECT_STREQ(wide, "abcdefgh");
  char narrow[4];
  // The size includes the terminating NUL, so 4 bytes keep three characters.
  scan_name(narrow, sizeof narrow);
  EXPECT_STREQ(narrow, "abc");
}

TEST_F(ScannerTest, SkipToStopsAfterTheWord) {
  open("a b obj c obj d");
  // The word itself is consumed too, so a second call for the same word finds the next occurrence.
  scan_skip_to("obj");
  EXPECT_EQ(token_text, "c");
  scan_skip_to("obj");
  EXPECT_EQ(token_text, "d");
  // A word that never comes: the end of the file is fatal.
  expect_fatal([] { scan_skip_to("zz"); });
}

// A valid name starts with a letter or underscore and goes on with letters, digits, underscores
// and dots. Bytes from 0x80 up are refused in any position, and a keyword is allowed.
TEST_F(ScannerTest, ValidNames) {
  const std::pair<const char*, int> cases[] = {
      {"a", 1}, {"_", 1}, {"Z9._x", 1}, {"obj", 1}, {"", 0}, {"9a", 0}, {".a", 0},
      {"a+b", 0}, {"a-b", 0}, {"\x82\xa0", 0}, {"a\x82", 0}, {"(", 0},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_name(text), valid) << text;
}

TEST_F(ScannerTest, KeywordTableIsSortedAndSearchable) {
  // Binary search needs this order; strictly less also rules out duplicates.
  for (int i = 1; i < KEYWORD_COUNT; ++i)
    EXPECT_LT(keyword_compare(&keyword_table[i - 1], &keyword_table[i]), 0) << i;
  for (int i = 0; i < KEYWORD_COUNT; ++i) {
    const char* const* found = find_keyword(keyword_table[i], keyword_table, KEYWORD_COUNT);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found - keyword_table, i);
    // bsearch passes pointers to elements, and the elements are themselves pointers, so the key is
    // the address of a char pointer.
    const char* key = keyword_table[i];
    EXPECT_EQ(bsearch(&key, keyword_table, KEYWORD_COUNT, sizeof key, keyword_compare),
              &keyword_table[i]);
  }
  EXPECT_EQ(find_keyword("OBJ", keyword_table, KEYWORD_COUNT), nullptr);
  EXPECT_EQ(find_keyword("ob", keyword_table, KEYWORD_COUNT), nullptr);
  // The KW_ codes are indices into the table, so a keyword added to one must be added at the same
  // place in the other.
  EXPECT_STREQ(keyword_table[KW_FRAM], "fram");
  EXPECT_STREQ(keyword_table[KW_SUF], "suf");
}

TEST_F(ScannerTest, ReporterFormatsLevelsAndCounts) {
  std::string path = write("a_long_file_name.atr", "x\n\ny");
  scan_open(path.c_str());
  scan_next();
  ASSERT_EQ(scan_line, 3);
  std::string shown = path;  // longer than 15 characters: printed whole
  report_error(LEVEL_WARNING, "warn %s!", "\x82\xa0");
  report_error(LEVEL_NOTE, "note", nullptr);
  // error_level keeps the highest level so far: the note raises it above the warning, and the late
  // warning below does not lower it again. Only errors are counted here.
  EXPECT_EQ(error_level, LEVEL_NOTE);
  EXPECT_EQ(error_count, 0);
  report_error(LEVEL_ERROR, "100%% %s", "arg");
  report_error(LEVEL_WARNING, "late", nullptr);
  EXPECT_EQ(error_level, LEVEL_ERROR);
  EXPECT_EQ(error_count, 1);
  EXPECT_EQ(output(), shown + "  3 : warn \x82\xa0!\n" + shown + "  3 : note\n" + shown +
                          "  3 : 100% arg\n" + shown + "  3 : late\n");

  // A short name is padded to 15 columns and the line to 3.
  scan_close();
  std::string cwd = fs::current_path().string();
  // The scratch path is too long to show any padding, so the file is opened by its bare name. The
  // working directory is put back as soon as it is open.
  fs::current_path(dir_);
  scan_open("a_long_file_name.atr");
  fs::current_path(cwd);
  scanner_error(12, nullptr);
  EXPECT_EQ(output(), "a_long_file_name.atr  1 : 色情報がおかしい。\n");
  scan_close();
  write("s.frm", "x");
  fs::current_path(dir_);
  scan_open("s.frm");
  fs::current_path(cwd);
  scanner_error(1, "( がない。");
  // Five characters of name, ten blanks of padding and the 1 in three columns leave twelve blanks
  // between them.
  EXPECT_EQ(output(), "s.frm            1 : 警告：古い規格の書式です。：( がない。\n");
}

TEST_F(ScannerTest, ScannerErrorCodesMapToLevelsAndMessages) {
  // Code 1 is a warning, 11 to 18 are errors and 21 to 23 are fatal. A code without a message,
  // such as 2 or 99, is fatal as well.
  const struct {
    int code;
    int level;
    std::string message;
  } cases[] = {
      {1, 1, "警告：古い規格の書式です。：ARG"},
      {11, 10, "数字が必要です。"},
      {12, 10, "色情報がおかしい。"},
      {13, 10, "座標変換指定がおかしい。"},
      {14, 10, "引数の処理はできません。"},
      {15, 10, "名前（ARG）が長すぎます。（３１文字まで)"},
      {16, 10, "名前（ARG）がおかしい"},
      {17, 10, " ARG が存在します。"},
      {18, 10, " ARG がありません。"},
      {21, 20, "エンドオブファイルになりました。"},
      {22, 20, "ファイル ARG がオープンできません。"},
      {23, 20, " ESC キーが押されました。"},
      {2, 20, "エラーコードの誤り。( scanner )"},
      {99, 20, "エラーコードの誤り。( scanner )"},
  };
  write("e.suf", "x");
  std::string cwd = fs::current_path().string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    fs::current_path(dir_);
    // Opening again sets error_level back to 0; otherwise the highest level of an earlier case
    // would remain.
    scan_open("e.suf");
    fs::current_path(cwd);
    if (c.level >= 20)
      expect_fatal([&] { scanner_error(c.code, "ARG"); });
    else
      scanner_error(c.code, "ARG");
    // For fatal codes this is read after the exit, so the level must be stored before the
    // exception leaves the reporter.
    EXPECT_EQ(error_level, c.level);
    EXPECT_EQ(output(), "e.suf            1 : " + c.message + "\n");
  }
}

TEST_F(ScannerTest, HundredthErrorOfOneFileEndsTheRun) {
  open("x");
  // Neither the 300 warnings nor the 300 notes count towards the limit of 100; only the errors do.
  for (int i = 0; i < 300; ++i) report_error(LEVEL_WARNING, "w", nullptr);
  for (int i = 0; i < 300; ++i) report_error(LEVEL_NOTE, "n", nullptr);
  for (int i = 0; i < 99; ++i) report_error(LEVEL_ERROR, "e", nullptr);
  EXPECT_EQ(error_count, 99);
  output();
  // The hundredth error is printed like the others before the run ends, with the exit code of a
  // fatal report although its own level is lower.
  expect_fatal([] { report_error(LEVEL_ERROR, "last", nullptr); });
  std::string out = output();
  EXPECT_NE(out.find("  1 : last\nエラーの数が１００を越えました。中止します。\n"),
            std::string::npos)
      << out;
  // The count starts again with the next file.
  open("y", "u.suf");
  EXPECT_EQ(error_count, 0);
  report_error(LEVEL_ERROR, "e", nullptr);
  EXPECT_EQ(error_count, 1);
}

TEST_F(ScannerTest, MessagesAreEncodedButArgumentsPassUnchanged) {
  // The message is UTF-8 text and gets converted, while the argument stands for bytes taken from a
  // Shift-JIS file. Converting those as well would garble them.
  dos::set_output_charset(dos::Charset::Cp932);
  open("x");
  output();
  report_error(LEVEL_ERROR, "名前（%s）がおかしい", "\x82\xa0");
  std::string out = output();
  std::string expected_tail =
      dos::encode_text("名前（") + "\x82\xa0" + dos::encode_text("）がおかしい") + "\n";
  // The test must stop here on short output, as the unsigned subtraction below would wrap around.
  // Only the tail is compared because the scratch path comes before it.
  ASSERT_GE(out.size(), expected_tail.size());
  EXPECT_EQ(out.substr(out.size() - expected_tail.size()), expected_tail);
}

TEST_F(ScannerTest, PollFunctionRunsBeforeEveryToken) {
  static int polls = 0;
  polls = 0;
  // Set before the open, because scan_open reads the first token: one poll there and two in the
  // scan_next calls make 3.
  scan_poll = [] { ++polls; };
  open("a b c");
  scan_next();
  scan_next();
  scan_poll = nullptr;
  EXPECT_EQ(polls, 3);
}

}  // namespace
