#include "movieconv/timechart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/dos/textout.h"
#include "tch_test_support.h"

namespace movieconv {
namespace {

using testing::ScratchDir;

// Every token of a text with the tokeniser's result for it.
std::vector<std::pair<std::string, int>> tokens_of(const std::string& text) {
  TchInput in(text);
  std::vector<std::pair<std::string, int>> out;
  std::string t;
  int r;
  while ((r = tch_read_token(t, in)) >= 0) out.push_back({t, r});
  return out;
}

// The number beside each token is the byte that ended it. That byte is only looked at, so
// "pic[1-9]" gives "pic" with '[' and then "[" as a token of its own, which reports itself.
TEST(TchTokeniser, SplitsAtBlanksBracketsAndComments) {
  using V = std::vector<std::pair<std::string, int>>;
  struct Case {
    const char* text;
    V tokens;
  } cases[] = {
      {"a b\n", {{"a", ' '}, {"b", '\n'}}},
      {"pic[1-9]\n", {{"pic", '['}, {"[", '['}, {"1-9", ']'}, {"]", ']'}}},
      {"name/*c*/next\n", {{"name", '/'}, {"next", '\n'}}},
      {"/*/ still comment */x\n", {{"x", '\n'}}},
      {"\x82\xa0\x82\xa2 x\n", {{"\x82\xa0\x82\xa2", ' '}, {"x", '\n'}}},
      {"a\x1a" "b\n", {{"a", 0x1a}, {"\x1a", 0x1a}, {"b", '\n'}}},
      {"last", {}},                 // a token needs a byte after it
      {"a /* open comment", {{"a", ' '}}},
      {"a\n]", {{"a", '\n'}}},      // the very last byte is never delivered
  };
  for (const Case& c : cases) EXPECT_EQ(tokens_of(c.text), c.tokens) << c.text;
  // The explicit length keeps the zero byte in the string. Zero is a real end byte here, distinct
  // from the negative result at the end of the input, and the next call skips it as a blank.
  TchInput nul(std::string("a\0b\n", 4));
  std::string t;
  EXPECT_EQ(tch_read_token(t, nul), 0);
  EXPECT_EQ(tch_read_token(t, nul), '\n');
  EXPECT_EQ(t, "b");
}

TEST(TchTokeniser, ReadsBigEndianPairs) {
  TchInput in(std::string("\x12\x34\xff", 3));
  EXPECT_EQ(tch_read_be16(in), 0x1234);
  EXPECT_EQ(tch_read_be16(in), -1);
}

TEST(TchNames, FrameNumbersAndExtensions) {
  // cut and number belong to cut_frame_number, which wants something left in front of the digits,
  // so "123" stays whole and gives 0. number_of belongs to frame_number_of, which takes the same
  // three digits as 123. "a12x.BMP" loses its extension even though no number is found.
  struct Case {
    const char* name;
    const char* cut;
    int number;
    int number_of;
  } cases[] = {
      {"pic012.bmp", "pic", 12, 12}, {"pic", "pic", 0, 0},     {"pic.pic", "pic.pic", 0, 0},
      {"pic000", "pic", 0, 0},       {"a12x.BMP", "a12x", 0, 0}, {"123", "123", 0, 123},
      {".bmp", ".bmp", 0, 0},        {"x999.Bmp", "x", 999, 999}, {"12", "12", 0, 0},
  };
  for (const Case& c : cases) {
    std::string n = c.name;
    EXPECT_EQ(cut_frame_number(n), c.number) << c.name;
    EXPECT_EQ(n, c.cut) << c.name;
    EXPECT_EQ(frame_number_of(c.name), c.number_of) << c.name;
  }
  // A bare ".TCH" counts as a name, because the suffix test wants more than four characters:
  // stripping leaves it alone and adding gives it a second ".TCH".
  struct Ext {
    const char* name;
    const char* tch_added;
    const char* tch_stripped;
  } exts[] = {{"movie", "movie.TCH", "movie"}, {"movie.tch", "movie.tch", "movie"},
              {".TCH", ".TCH.TCH", ".TCH"},    {"a.bmp", "a.bmp.TCH", "a.bmp"}};
  for (const Ext& e : exts) {
    std::string a = e.name, s = e.name;
    add_tch_ext(a);
    EXPECT_EQ(a, e.tch_added);
    EXPECT_EQ(strip_tch_ext(s), std::string(e.tch_stripped).size());
    EXPECT_EQ(s, e.tch_stripped);
  }
  std::string b = "x.BmP";
  EXPECT_EQ(strip_bmp_ext(b), 1u);
}

TEST(TchNumbers, ReadAsA32BitLongLow16Bits) {
  struct Case {
    const char* text;
    int16_t value;
    int32_t long_value;
  } cases[] = {{"12", 12, 12},          {"-3", -3, -3},         {"+7x", 7, 7},
               {"x", 0, 0},             {"65537", 1, 65537},    {"40000", -25536, 40000},
               {"99999999999", -1, INT32_MAX}, {"-99999999999", 0, INT32_MIN}, {"", 0, 0},
               {" \t1500", 1500, 1500}, {"- 5", 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(tch_number(c.text), c.value) << c.text;
    EXPECT_EQ(tch_long(c.text), c.long_value) << c.text;
  }
}

class TchReader : public ScratchDir {};

TEST_F(TchReader, PictureEntriesRangesAndSteps) {
  // The step takes its sign from the direction, so [9-1:2] gives -2. Its digits must follow the
  // colon at once: in [1-9: 2] none do, so it stays 1 and the rest is passed over up to the
  // bracket. A name with a range keeps its ".bmp".
  struct Case {
    const char* text;
    const char* name;
    int first, last, step;
  } cases[] = {
      {"pic012.bmp\n", "pic", 12, 12, 1},
      {"pic\n", "pic", 0, 0, 1},
      {"pic.pic\n", "pic.pic", 0, 0, 1},
      {"pic [ 1 - 9 :2 ]\n", "pic", 1, 9, 2},
      {"pic[9-1:2]\n", "pic", 9, 1, -2},
      {"pic[5]\n", "pic", 5, 5, 1},
      {"pic[1-9: 2]\n", "pic", 1, 9, 1},
      {"pic[1-9:0]\n", "pic", 1, 9, 1},
      {"a.bmp[3 - 1 junk]\n", "a.bmp", 3, 1, -1},
      {"pic /* note */ [2-4]\n", "pic", 2, 4, 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(load(c.text), 1);
    ASSERT_EQ(timechart().count, 1) << c.text;
    EXPECT_EQ(entry(0).name, dir + "/" + c.name) << c.text;
    EXPECT_EQ(entry(0).kind, ENTRY_PICTURE);
    EXPECT_EQ(entry(0).first, c.first) << c.text;
    EXPECT_EQ(entry(0).last, c.last) << c.text;
    EXPECT_EQ(entry(0).step, c.step) << c.text;
  }
  // A range cut off by the end of the file is dropped; so is a last name without a byte after it.
  for (const char* cut : {"a\npic[1-3", "a\npic[1-3 ", "a\npic[", "a\npic[2-", "a\npic[1-3:2"}) {
    EXPECT_EQ(load(cut), 1);
    EXPECT_EQ(timechart().count, 1) << cut;
  }
  // A range closed by the file's very last byte is whole, with or without a step.
  for (const char* whole : {"pic[1-3]", "pic[5]", "pic[1-3:2]", "pic[ 4 ]"}) {
    EXPECT_EQ(load(whole), 1);
    EXPECT_EQ(timechart().count, 1) << whole;
  }
  EXPECT_EQ(load("a\nlast"), 1);
  EXPECT_EQ(timechart().count, 1);
}

TEST_F(TchReader, KeywordsInAnyCaseWaitSpeedVoicesAndRepeats) {
  // Eleven entries result: p1, p2, four voices, the repeat with p3 and its end, the repeat of -2,
  // and p4. ".opm" swallows "skipped" as its argument, and ".endchart" stops the reading before
  // "after".
  ASSERT_EQ(load(".timechart\n.WAIT 3\n.Speed 4\np1\n.wait 0\n.speed x\np2\n"
                 ".v2 a.voc\n.v7 b.voc\n.VOICE c.voc\n.v3x d.voc\n"
                 ".rep 3\np3\n.endrep\n.rep 0\n.rep -2\n.opm skipped\n.unknown p4\n"
                 ".endchart\nafter\n"),
            1);
  const Timechart& t = timechart();
  ASSERT_EQ(t.count, 11);
  EXPECT_EQ(entry(0).wait, 3);
  EXPECT_EQ(entry(0).speed, 4);
  EXPECT_EQ(entry(1).wait, 3);  // 0 and non-numbers change nothing
  EXPECT_EQ(entry(1).speed, 4);
  // A digit from 0 to 3 after ".v" is the channel; 7 lies above that and gives 4, as ".VOICE"
  // does. Text behind the digit, as in ".v3x", has no effect.
  int16_t channels[] = {2, 4, 4, 3};
  const char* voices[] = {"a.voc", "b.voc", "c.voc", "d.voc"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entry(2 + i).kind, ENTRY_VOICE);
    EXPECT_EQ(entry(2 + i).first, channels[i]);
    EXPECT_EQ(entry(2 + i).name, voices[i]);  // no folder in front
  }
  EXPECT_EQ(entry(6).kind, ENTRY_REP);
  EXPECT_EQ(entry(6).first, 3);
  EXPECT_EQ(entry(7).name, dir + "/p3");
  EXPECT_EQ(entry(8).kind, ENTRY_ENDREP);
  EXPECT_EQ(entry(9).kind, ENTRY_REP);  // a count of 0 adds nothing, -2 is stored
  EXPECT_EQ(entry(9).first, -2);
  EXPECT_EQ(entry(10).name, dir + "/p4");  // an unknown keyword's argument is a picture
}

TEST_F(TchReader, NamesWithAndWithoutFolder) {
  ASSERT_EQ(load("rel\n/abs/pic\n\\dos\\pic\nC:pic\n..\\up\n"), 1);
  ASSERT_EQ(timechart().count, 5);
  EXPECT_EQ(entry(0).name, dir + "/rel");
  EXPECT_EQ(entry(1).name, "/abs/pic");
  EXPECT_EQ(entry(2).name, "\\dos\\pic");
  EXPECT_EQ(entry(3).name, "C:pic");
  EXPECT_EQ(entry(4).name, dir + "/..\\up");
  // A name without a folder reads relative to the current folder.
  write("t.tch", "x\n");
  // The current folder belongs to the whole process, so it is saved here and restored below;
  // getcwd allocates the buffer that free releases.
  char* before = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  EXPECT_EQ(load_timechart("T.TCH"), 1);  // found without regard to case
  EXPECT_EQ(chdir(before), 0);
  free(before);
  EXPECT_EQ(timechart().base_dir, "");
  EXPECT_EQ(entry(0).name, "x");
}

// With Shift-JIS names a trail byte 0x5C (ソ is 83 5C) is no folder separator.
TEST_F(TchReader, ShiftJisChartNamesKeepTheirTrailBytes) {
  dos::set_output_charset(dos::Charset::Cp932);
  ::mkdir(path("\x83\x5C").c_str(), 0755);
  write("\x83\x5C.tch", "pic\n");
  write("\x83\x5C/\x83\x5C.tch", "pic\n");
  char* before = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  EXPECT_EQ(load_timechart("\x83\x5C"), 1);
  EXPECT_EQ(timechart().base_dir, "");
  EXPECT_EQ(entry(0).name, "pic");
  // Of the three 0x5C bytes in this name only the middle one separates; the others are second
  // halves of characters. The folder is therefore the three bytes 83 5C 5C.
  EXPECT_EQ(load_timechart("\x83\x5C\\\x83\x5C"), 1);
  EXPECT_EQ(timechart().base_dir, "\x83\x5C\\");
  EXPECT_EQ(entry(0).name, "\x83\x5C\\pic");
  EXPECT_EQ(chdir(before), 0);
  free(before);
  dos::reset_output_charset();
}

// Loads TEXT as DIR/t.tch, keeping what the reader says on the standard error.
struct Refusal {
  int result;
  std::string err;
};

class TchRefusals : public ScratchDir {
 protected:
  Refusal load_capturing(const std::string& text) {
    ::testing::internal::CaptureStderr();
    int r = load(text);
    return {r, ::testing::internal::GetCapturedStderr()};
  }
};

// The table holds 256 entries; a chart of more is refused whole (no part of it is kept),
// naming the limit, whatever kind the 257th entry is.
TEST_F(TchRefusals, ChartsOfMoreThan256EntriesAreRefused) {
  std::string text;
  for (int i = 0; i < 255; ++i) text += "p" + std::to_string(i) + "\n";
  text += "last\n";
  ASSERT_EQ(load(text + ".rep 0\n"), 1);  // a count of 0 is no entry
  EXPECT_EQ(timechart().count, 256);
  EXPECT_EQ(entry(255).name, dir + "/last");
  for (const char* over : {"over[1-3]\n", "over\n", ".v1 v.voc\n", ".rep 2\n", ".endrep\n"}) {
    Refusal r = load_capturing(text + over);
    EXPECT_EQ(r.result, 0) << over;
    EXPECT_EQ(r.err, "タイムチャートの項目が多すぎます(256 個まで)\n") << over;
    EXPECT_EQ(timechart().count, 0) << over;
  }
  // A range cut off by the end of the file is no entry either.
  EXPECT_EQ(load(text + "cut[1-"), 1);
  EXPECT_EQ(timechart().count, 256);
}

// Names are as long as the system takes (PATH_MAX); a longer picture, range or voice name
// refuses the chart with a message, never cut.
TEST_F(TchRefusals, NamesUpToTheSystemsLimitAreKept) {
  const std::string fits(kNameMax - dir.size() - 1, 'n');  // DIR/NAME: kNameMax characters
  ASSERT_EQ(load(fits + "\n" + fits + "[1-2]\n.v1 " + std::string(kNameMax, 'v') + "\nok\n"), 1);
  ASSERT_EQ(timechart().count, 4);
  EXPECT_EQ(entry(0).name, dir + "/" + fits);
  EXPECT_EQ(entry(2).name.size(), kNameMax);
  const std::string over = fits + "x";
  for (const std::string& text : {over + "\n", over + "[1-2]\n", ".v1 " + std::string(kNameMax + 1, 'v') + "\n"}) {
    Refusal r = load_capturing("ok\n" + text);
    EXPECT_EQ(r.result, 0) << text.substr(0, 8);
    EXPECT_EQ(r.err.rfind("名前が長すぎます: ", 0), 0u) << r.err.substr(0, 40);
    EXPECT_EQ(timechart().count, 0);
  }
  // The chart's own name likewise: up to the limit it is looked for, beyond it refused.
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(load_timechart(dir + "/" + std::string(kNameMax - dir.size() - 1, 'c')), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("cannot open ", 0), 0u);
  const std::string too_long = dir + "/" + std::string(kNameMax - dir.size(), 'c');
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(load_timechart(too_long), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "名前が長すぎます: " + too_long + "\n");
}

// Numbers that do not fit their 16-bit field refuse the chart, naming the value: the
// counts, waits and speeds (as a long reads them), and a range's frame numbers and step.
TEST_F(TchRefusals, NumbersBeyondTheirFieldAreRefused) {
  struct Case {
    const char* text;
    const char* err;  // empty: read
  } cases[] = {
      {".rep 40000\np\n.endrep\n", "数値が範囲外です(-32768..32767): .rep 40000\n"},
      {".wait 32768\np\n", "数値が範囲外です(-32768..32767): .wait 32768\n"},
      {".speed -32769\np\n", "数値が範囲外です(-32768..32767): .speed -32769\n"},
      {".WAIT 99999999999x\np\n", "数値が範囲外です(-32768..32767): .WAIT 99999999999x\n"},
      {"p[1-40000]\n", "数値が範囲外です(0..32767): 40000\n"},
      {"p[65537]\n", "数値が範囲外です(0..32767): 65537\n"},
      {"p[1-9:32768]\n", "数値が範囲外です(0..32767): 32768\n"},
      {".rep 32767\n.wait -32768\n.speed 32767\np[0-32767:32767]\n.endrep\n", ""},
      {".rep x\n.wait 12abc\np\n", ""},
  };
  for (const Case& c : cases) {
    Refusal r = load_capturing(c.text);
    EXPECT_EQ(r.result, *c.err ? 0 : 1) << c.text;
    EXPECT_EQ(r.err, c.err) << c.text;
  }
  EXPECT_EQ(entry(0).wait, 12);
}

TEST_F(TchReader, MissingFileSaysSoOnStandardOutput) {
  ::testing::internal::CaptureStdout();
  // The message shows the name with ".TCH" added, and the table is empty afterwards because it is
  // cleared before the file is tried.
  EXPECT_EQ(load_timechart(path("none")), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "cannot open " + path("none") + ".TCH\n");
  EXPECT_EQ(timechart().count, 0);
}

TEST_F(TchReader, InsertAndDeleteKeepOrderAndRefuseBadIndexes) {
  ASSERT_EQ(load("a\nb\n"), 1);
  TimechartEntry e;
  e.name = "x";
  // With two entries, 2 is the highest index an insert accepts. The table goes from a, b to a, x,
  // b and then to x, b; deleting at 3 is refused because that equals the count.
  EXPECT_EQ(insert_entry(e, 3), 0);
  EXPECT_EQ(insert_entry(e, -1), 0);
  EXPECT_EQ(insert_entry(e, 1), 1);
  EXPECT_EQ(entry(1).name, "x");
  EXPECT_EQ(entry(2).name, dir + "/b");
  EXPECT_EQ(delete_entry(3), 0);
  EXPECT_EQ(delete_entry(-1), 0);
  EXPECT_EQ(delete_entry(0), 1);
  EXPECT_EQ(timechart().count, 2);
  EXPECT_EQ(entry(0).name, "x");
}

TEST_F(TchReader, WriterOutputReadsBackToTheSameTable) {
  ASSERT_EQ(load(".speed 3\n.wait 2\npic012\n.v1 s.voc\n.rep 2\nr[1-4]\n.endrep\n.wait 1\n.speed 2\nplain\n"), 1);
  ASSERT_EQ(write_timechart(path("out")), 1);
  // The writer looks at the speed before the wait, so ".speed 2" comes first although the source
  // had ".wait 1" first. The entry stored as "pic" with number 12 is joined to "pic012" again.
  EXPECT_EQ(read("out.TCH"),
            ".timechart\n.speed 3\n.wait 2\n\t" + dir + "/pic012\n.v1 s.voc\n.rep 2\n\t" + dir +
                "/r[1-4]\n.endrep\n.speed 2\n.wait 1\n\t" + dir + "/plain\n.endchart\n");
  std::vector<TimechartEntry> before(timechart().table.begin(), timechart().table.begin() + timechart().count);
  ASSERT_EQ(load_timechart(path("out")), 1);
  std::vector<TimechartEntry> after(timechart().table.begin(), timechart().table.begin() + timechart().count);
  EXPECT_EQ(before, after);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(write_timechart(path("no/such/dir/x")), 0);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace movieconv
