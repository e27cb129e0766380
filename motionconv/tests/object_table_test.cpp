/*
 * Tests the table of object names with their scales and boxes, and the text file that fills it.
 * The fixture gives each test its own temporary directory; a test writes the file, reads it into a
 * table built from a list of names, then compares entries, lookups and the printed warnings. Two
 * tests without the fixture cover the size limit of the table and the splitting of a line into
 * fields.
 */
#include "motionconv/object_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/dos/textout.h"

namespace motionconv {
namespace {

class ScaleFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/scale-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    dos::set_output_charset(dos::Charset::Utf8);
  }
  void TearDown() override {
    // The file goes first, because rmdir removes only an empty directory. A test that wrote no
    // file just makes this call fail, which is ignored.
    std::remove(path().c_str());
    rmdir(dir_.c_str());
    dos::reset_output_charset();
  }
  std::string path() const { return dir_ + "/SCALE.DAT"; }
  // Binary mode keeps carriage returns and the 0x1a byte exactly as the test gives them.
  void write(const std::string& text) { std::ofstream(path(), std::ios::binary) << text; }
  // Reads the file into a table of the names; returns what was printed.
  std::string read(ObjectTable& t, const std::vector<std::string>& names) {
    // The names must be in the table before the file is read, since lines are matched against
    // them. This runs ahead of the capture, so the returned text holds the output of
    // read_scale_file alone.
    set_object_list(t, names);
    ::testing::internal::CaptureStdout();
    read_scale_file(t, path());
    return ::testing::internal::GetCapturedStdout();
  }
  static std::vector<double> box_of(const ObjectTable& t, const char* name) {
    double b[6];
    object_box(t, name, b);
    return {b, b + 6};
  }
  std::string dir_;
};

// The table says BALL, the file ball and the lookup Ball: names match without regard to case. The
// car line has no entry and is skipped without a warning.
TEST_F(ScaleFile, LineSetsScaleAndBoxInAxisOrder) {
  write("car  0.004  1 1 1 2 2 2\nball 0.002 -1 -2 -3 4 5 6\n");
  ObjectTable t;
  EXPECT_EQ(read(t, {"BALL"}), "");
  EXPECT_EQ(object_scale(t, "ball"), 0.002);
  // Stored as min y, z, x, max y, z, x; given as min x, y, z, max x, y, z.
  EXPECT_EQ(box_of(t, "Ball"), (std::vector<double>{-3, -1, -2, 6, 4, 5}));
  EXPECT_EQ(find_object(t, "car"), -1);  // a line for another scene's model
}

TEST_F(ScaleFile, DefaultsWithoutFileOrLine) {
  ObjectTable t;
  std::string out = read(t, {"a"});
  EXPECT_EQ(out, "Warning: can't open '" + path() + "'.\n");
  EXPECT_EQ(object_scale(t, "a"), 1.0 / 2048);
  EXPECT_EQ(box_of(t, "a"), (std::vector<double>{-1, -1, -1, 1, 1, 1}));
  // A name not in the table gets the same defaults.
  EXPECT_EQ(object_scale(t, "zz"), 1.0 / 2048);
  EXPECT_EQ(box_of(t, "zz"), (std::vector<double>{-1, -1, -1, 1, 1, 1}));
}

// "a" and "A" are the same name, so entry 0 takes both lines and ends with 0.25, while entry 2
// keeps the default. The blank line and the unknown name do not disturb the lines after them.
TEST_F(ScaleFile, LaterLineWinsAndFirstTableEntryTakesIt) {
  write("a 0.5 1 1 1 1 1 1\n\nnobody 1 2 3 4 5 6 7\r\na 0.25 -1 -2 -3 1 2 3\r\n");
  ObjectTable t;
  read(t, {"a", "b", "A"});
  EXPECT_EQ(find_object(t, "a"), 0);
  EXPECT_EQ(t.entries[0].scale, 0.25);
  EXPECT_EQ(t.entries[0].box[5], 3);  // the carriage return is white space
  EXPECT_EQ(t.entries[2].scale, 1.0 / 2048);
  EXPECT_EQ(t.entries[1].scale, 1.0 / 2048);
}

// A missing field becomes 0, not the default of -1 or 1, and nothing is left from an earlier line:
// the second b line replaces all six 7s. The unreadable x counts as 0 but still takes its place,
// so 3 lands in box[1].
TEST_F(ScaleFile, ShortLinesReadMissingFieldsAsZero) {
  write("a 0.5 1 2\nb 0.25 7 7 7 7 7 7\nb 0.125 x 3\n");
  ObjectTable t;
  read(t, {"a", "b"});
  EXPECT_EQ(t.entries[0].scale, 0.5);
  EXPECT_EQ(std::vector<double>(t.entries[0].box, t.entries[0].box + 6),
            (std::vector<double>{1, 2, 0, 0, 0, 0}));
  EXPECT_EQ(t.entries[1].scale, 0.125);
  EXPECT_EQ(std::vector<double>(t.entries[1].box, t.entries[1].box + 6),
            (std::vector<double>{0, 3, 0, 0, 0, 0}));
}

TEST_F(ScaleFile, LongLinesAreReadWhole) {
  // A line far beyond 1023 characters, then a line that must still begin a record.
  std::string pad(3000, ' ');
  // The first line is over 6000 characters long. If it were cut into pieces, the box values would
  // be lost or taken for a new record; box[5] being 6 shows that its tail was read.
  write("a" + pad + "0.5" + pad + "1 2 3 4 5 6\nb 0.25 1 1 1 1 1 1\n");
  ObjectTable t;
  read(t, {"a", "b"});
  EXPECT_EQ(t.entries[0].scale, 0.5);
  EXPECT_EQ(t.entries[0].box[5], 6);
  EXPECT_EQ(t.entries[1].scale, 0.25);
}

TEST_F(ScaleFile, UnusableScalesArePassedOverWithAWarning) {
  // The line for e has no scale at all, which reads as 0 and is refused like the written 0.
  write("a 0.5 1 1 1 1 1 1\na 0 2 2 2 2 2 2\nb -0.5 1 1 1 1 1 1\nc nan 1 1 1 1 1 1\nd inf 1 1 1 1 1 1\ne\n");
  ObjectTable t;
  std::string out = read(t, {"a", "b", "c", "d", "e"});
  EXPECT_EQ(t.entries[0].scale, 0.5);  // the earlier line stands
  // A refused line is dropped whole: its box of 2s must not replace the earlier 1s.
  EXPECT_EQ(t.entries[0].box[0], 1);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(t.entries[i].scale, 1.0 / 2048) << i;
  // The spaces around each name keep a single letter from matching inside another word of the
  // warning.
  for (const char* name : {" a ", " b ", " c ", " d ", " e "})
    EXPECT_NE(out.find(name), std::string::npos) << name;
}

TEST_F(ScaleFile, TextEndsAtDosEndOfFileMark) {
  // The literal is split because a hex escape takes every hex digit that follows, so the a of the
  // next line would become part of it.
  write("a 0.5 1 1 1 1 1 1\n\x1a" "a 0.25 1 1 1 1 1 1\n");
  ObjectTable t;
  read(t, {"a"});
  EXPECT_EQ(t.entries[0].scale, 0.5);
}

TEST(ObjectTable, HoldsAtMost256NamesAndSaysSo) {
  dos::set_output_charset(dos::Charset::Utf8);
  std::vector<std::string> names;
  // Entries are numbered from 0, so obj255 is the last name that fits and obj256 the first one
  // turned away.
  for (int i = 0; i < 300; ++i) names.push_back("obj" + std::to_string(i));
  ObjectTable t;
  ::testing::internal::CaptureStdout();
  set_object_list(t, names);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(t.count(), 256);
  EXPECT_EQ(find_object(t, "OBJ255"), 255);
  EXPECT_EQ(find_object(t, "obj256"), -1);
  EXPECT_NE(out.find("obj256"), std::string::npos);
  clear_object_list(t);
  EXPECT_EQ(t.count(), 0);
  dos::reset_output_charset();
}

TEST(ObjectTable, NextFieldSplitsInPlace) {
  // The array must be writable, as fields are terminated inside it. Vertical tab, form feed and
  // carriage return separate fields just as blanks do.
  char text[] = " \tname\x0b 0.5\f\r";
  char* field;
  char* rest = next_field(text, &field);
  EXPECT_STREQ(field, "name");
  rest = next_field(rest, &field);
  EXPECT_STREQ(field, "0.5");
  // At the end of the text the field is empty and the returned pointer stays on the terminator, so
  // a caller can go on asking for missing fields.
  rest = next_field(rest, &field);
  EXPECT_STREQ(field, "");
  EXPECT_EQ(*rest, '\0');
}

}  // namespace
}  // namespace motionconv
