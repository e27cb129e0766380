/*
 * Checks the readers of colour and transform statements by the value they deliver, the token they
 * leave current and what the reporter prints. Each text goes into s.atr in a scratch folder that
 * is also the working directory, so reports start with a short, fixed name. Opening the file makes
 * the statement's first word current, which is where the readers start. Most matrices are judged
 * by where they take a point, within a small tolerance.
 */
#include "toolkit/statements.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dos/textout.h"

namespace {

namespace fs = std::filesystem;

// Scans statement text from a scratch file and captures the reporter's output.
class StatementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::set_output_charset(dos::Charset::Utf8);
    static int serial = 0;
    dir_ = fs::temp_directory_path() /
           ("kx_statements_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    fs::create_directories(dir_);
    // The working directory belongs to the whole process, so it is remembered here for TearDown.
    cwd_ = fs::current_path();
    fs::current_path(dir_);
    ::testing::internal::CaptureStdout();
  }
  void TearDown() override {
    std::fflush(stdout);
    ::testing::internal::GetCapturedStdout();
    scan_close();
    // The folder has to be left before it is deleted.
    fs::current_path(cwd_);
    dos::reset_output_charset();
    fs::remove_all(dir_);
  }
  void open(const std::string& text) {
    FILE* f = std::fopen("s.atr", "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    scan_open("s.atr");
  }
  std::string output() {
    std::fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();
    return out;
  }

  fs::path dir_, cwd_;
};

// The name is padded to 15 columns and the line to 3. The line is fixed at 1, so texts that cause
// a report must not contain a line feed before it.
const std::string kPrefix = "s.atr            1 : ";
const std::string kNoParen = kPrefix + "警告：古い規格の書式です。：( がない。\n";
const std::string kNoClose = kPrefix + " ) がありません。\n";

TEST_F(StatementsTest, ColourForms) {
  // Values that no case produces, to show that a refused colour leaves the vector alone.
  const FixVector kUntouched{-1, -2, -3};
  // Components are fixed point with 32768 for 1.0: 0.5 gives 16384, and -0.3 gives -9830.4, stored
  // as -9830. Too large a value stops at INT32_MAX. Result 0 covers both a plain number and a
  // refused word, so only the report tells them apart.
  const struct {
    std::string input;
    int result;
    FixVector value;
    std::string next;    // token left current
    std::string report;  // what the reporter printed
  } cases[] = {
      {"0.5 x", 0, {16384, 16384, 16384}, "x", ""},
      {"1 x", 0, {32768, 32768, 32768}, "x", ""},
      {"-0.3 x", 0, {-9830, -9830, -9830}, "x", ""},
      {"1e999 x", 0, {INT32_MAX, INT32_MAX, INT32_MAX}, "x", ""},
      {"rgb(1 0 0.5) x", 1, {32768, 0, 16384}, "x", ""},
      {"rgb 0.25 0.5 1 x", 1, {8192, 16384, 32768}, "x", kNoParen},
      {"rgb(1 0 0 x", 1, {32768, 0, 0}, "x", kNoClose},
      {"hsv(0 1 0.5) x", 1, {32768, 0, 0}, "x", ""},
      {"hsv(0.7 0 0.25) x", 1, {8192, 8192, 8192}, "x", ""},
      {"hsv(1 1 0.5) x", 1, {32768, 0, 0}, "x", ""},
      {"foo x", 0, kUntouched, "foo", kPrefix + "色情報がおかしい。\n"},
      {"( 1 ) x", 0, kUntouched, "(", kPrefix + "色情報がおかしい。\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    open(c.input);
    FixVector v = kUntouched;
    EXPECT_EQ(scan_color(v), c.result);
    EXPECT_EQ(v.x, c.value.x);
    EXPECT_EQ(v.y, c.value.y);
    EXPECT_EQ(v.z, c.value.z);
    EXPECT_EQ(token_text, c.next);
    EXPECT_EQ(output(), c.report);
    scan_close();
  }
}

TEST_F(StatementsTest, HueSaturationLightness) {
  // Hue is counted in turns. In the last row the three channels, a third of a turn apart, start at
  // -7/6, -3/2 and -11/6; one added turn leaves -1/6, -1/2 and -5/6, and six times that is -1, -3
  // and -5.
  const struct {
    double h, s, l;
    Vector rgb;
  } cases[] = {
      {0, 1, 0.5, {1, 0, 0}},
      {1, 1, 0.5, {1, 0, 0}},          // a full turn is hue 0
      {0, 0, 0.3, {0.3, 0.3, 0.3}},    // no saturation: grey of the lightness
      {0, 1, 0.75, {1, 0.5, 0.5}},     // lightness above one half
      {2.5, 1, 0.5, {0, 0, 0}},        // wrapped once, still above 1: 0
      {-1.5, 1, 0.5, {-1, -3, -5}},    // wrapped once, still below 0: extrapolated
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << " " << c.s << " " << c.l);
    Vector rgb;
    hsv_to_rgb(rgb, c.h, c.s, c.l);
    EXPECT_NEAR(rgb.x, c.rgb.x, 1e-12);
    EXPECT_NEAR(rgb.y, c.rgb.y, 1e-12);
    EXPECT_NEAR(rgb.z, c.rgb.z, 1e-12);
  }
}

// The image of a point under a statement's matrix.
Vector apply(const Matrix& m, Vector p) {
  // The point is transformed in place, which is why p is taken by value.
  mat_transform_points(&p, &p, m, 1, 1);
  return p;
}

void expect_near(const Vector& got, const Vector& want) {
  // The sine and cosine of 90 degrees are not exact in doubles, so equality would be too strict.
  EXPECT_NEAR(got.x, want.x, 1e-12);
  EXPECT_NEAR(got.y, want.y, 1e-12);
  EXPECT_NEAR(got.z, want.z, 1e-12);
}

TEST_F(StatementsTest, TransformStatements) {
  const std::string kSingular = kPrefix + "座標変換指定がおかしい。\n";
  // Points are row vectors. In the mat case (1, 0, 0) picks row 0 and adds row 3: (0, 1, 0) + (4,
  // 5, 6) = (4, 6, 6); the fourth column 7, 8, 9 has no effect.
  const struct {
    std::string input;
    Vector point, image;  // one point and where the matrix takes it
    std::string next;
    std::string report;
  } cases[] = {
      {"rotz(90) x", {1, 0, 0}, {0, 1, 0}, "x", ""},
      {"rotz(90) x", {0, 1, 0}, {-1, 0, 0}, "x", ""},
      {"roty(90) x", {1, 0, 0}, {0, 0, -1}, "x", ""},
      {"rotx(90) x", {0, 1, 0}, {0, 0, 1}, "x", ""},
      {"mov(1 2 3) x", {1, 1, 1}, {2, 3, 4}, "x", ""},
      {"scal(2 3 4) x", {1, 1, 1}, {2, 3, 4}, "x", ""},
      {"mat(0 1 0 7  -1 0 0 8  0 0 1 9  4 5 6 1) x", {1, 0, 0}, {4, 6, 6}, "x", ""},
      {"vec(0 0 1 0 1 0) x", {1, 2, 3}, {2, 3, 1}, "x", ""},
      // Singular: reported, and the matrix is delivered all the same.
      {"scal(0 1 1) x", {5, 1, 1}, {0, 1, 1}, "x", kSingular},
      {"vec(0 0 1 0 0 5) x", {1, 1, 1}, {0, 0, 1}, "x", kSingular},
      // Old form without brackets: a warning, and no ")" is expected.
      {"mov 1 2 3 x", {0, 0, 0}, {1, 2, 3}, "x", kNoParen},
      // A missing ")" is reported and the token left for the reader.
      {"mov(1 2 3 x", {0, 0, 0}, {1, 2, 3}, "x", kNoClose},
      // Not a transform: reported with the word, one token consumed, the identity.
      {"foo(1) x", {1, 2, 3}, {1, 2, 3}, "(", kPrefix + " foo が存在します。\n"},
      {"rgb(1) x", {1, 2, 3}, {1, 2, 3}, "(", kPrefix + " rgb が存在します。\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    open(c.input);
    // Left without a value, since scan_transform must fill it for every statement, refused ones
    // included.
    Matrix m;
    scan_transform(m);
    expect_near(apply(m, c.point), c.image);
    EXPECT_EQ(token_text, c.next);
    EXPECT_EQ(output(), c.report);
    scan_close();
  }
}

TEST_F(StatementsTest, MatStatementStoresAllSixteenNumbers) {
  open("mat(1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16)");
  Matrix m;
  scan_transform(m);
  // The numbers fill the matrix row by row: for i = 6, m[1][2] is 7.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i / 4][i % 4], i + 1.0) << i;
  // Rows 0..2 of 1..12 are singular; column 3 plays no part in the test.
  EXPECT_EQ(output(), kPrefix + "座標変換指定がおかしい。\n");
  EXPECT_EQ(error_level, LEVEL_ERROR);
}

TEST_F(StatementsTest, ComposedStatementsApplyLaterOnesFirst) {
  open("mov(10 0 0) rotz(90) scal(0 1 1) mov(0 0 5)");
  Matrix current, s;
  mat_identity(current);
  int statements = 0;
  while (!scan_eof) {
    scan_transform(s);
    // The new statement goes in front of the product, so it acts on a point before the earlier
    // ones. current is both operand and result, which mat_mul has to allow.
    mat_mul(current, s, current);
    ++statements;
  }
  EXPECT_EQ(statements, 4);
  // (1, 1, 0): moved by (0, 0, 5), scaled to (0, 1, 5), rotated to (-1, 0, 5), moved.
  expect_near(apply(current, {1, 1, 0}), {9, 0, 5});
}

TEST_F(StatementsTest, BracketsRecordWhetherTheOpeningOneWasPresent) {
  open("rgb ( 1 ) rgb 2 )");
  // This consumes the statement's word and then the bracket, so the first argument is current. It
  // records the bracket in scan_paren, which scan_close_paren consults.
  scan_open_paren();
  EXPECT_TRUE(scan_paren);
  EXPECT_EQ(token_text, "1");
  scan_next();
  scan_close_paren();
  EXPECT_EQ(token_text, "rgb");
  EXPECT_EQ(output(), "");

  scan_open_paren();
  EXPECT_FALSE(scan_paren);
  EXPECT_EQ(token_text, "2");
  EXPECT_EQ(error_level, LEVEL_WARNING);
  EXPECT_EQ(error_count, 0);
  scan_next();
  scan_close_paren();  // nothing read without the "("
  EXPECT_EQ(token, TOKEN_RPAREN);
  EXPECT_EQ(output(), kNoParen);
}

TEST_F(StatementsTest, OldFormWarningIsEncodedLikeTheMessage) {
  // Arguments normally pass unconverted, but the one in this warning is the program's own UTF-8
  // text and must be encoded too. The expected line is therefore encoded as a whole.
  dos::set_output_charset(dos::Charset::Cp932);
  open("mov 1 2 3");
  Matrix m;
  scan_transform(m);
  EXPECT_EQ(output(), dos::encode_text(kNoParen));
}

}  // namespace
