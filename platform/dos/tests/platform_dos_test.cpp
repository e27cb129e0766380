#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/files.h"
#include "platform/dos/numeric.h"
#include "platform/dos/outfile.h"
#include "platform/dos/textout.h"

namespace {

// A scratch folder that is the current folder for the test's duration.
class ScratchDir : public ::testing::Test {
 protected:
  // mkdtemp fills in the X's in place and returns the same array, so the path is copied into dir_
  // before the array goes out of scope.
  void SetUp() override {
    char tmpl[] = "/tmp/kxdos-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    ASSERT_FALSE(dir_.empty());
    char buf[4096];
    old_ = ::getcwd(buf, sizeof buf);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // Leave the folder before deleting it: from a deleted current folder the next test's getcwd
    // would fail.
    ASSERT_EQ(::chdir(old_.c_str()), 0);
    std::system(("rm -rf " + dir_).c_str());
  }
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // caller goes on.
  static void touch(const std::string& p, const std::string& text = "x") { std::ofstream(p) << text; }
  std::string dir_, old_;
};

TEST(TextOut, EncodesSystemTextAndPassesArgumentsRaw) {
  dos::set_output_charset(dos::Charset::Cp932);
  EXPECT_EQ(dos::encode_text("エラー"), "\x83\x47\x83\x89\x81\x5B");
  EXPECT_EQ(dos::encode_text("abc %s"), "abc %s");
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  // The argument holds Shift-JIS bytes that are not UTF-8: they must arrive unchanged.
  dos::print_msg(f, "名前 %s", "\x96\xBC");
  // Closing flushes the stream and brings buf and len up to date, so both are read only
  // afterwards. The buffer is then the caller's to free.
  std::fclose(f);
  // The format's four bytes are converted and the argument's 96 BC is copied. Had the argument
  // been encoded too, the pair would have come out as a single '?'.
  EXPECT_EQ(std::string(buf, len), "\x96\xBC\x91\x4F \x96\xBC");
  std::free(buf);
  dos::set_output_charset(dos::Charset::Utf8);
  // The CP932 form cached by the first call must not come back here: with UTF-8 output encode_text
  // returns before it looks in the cache.
  EXPECT_EQ(dos::encode_text("エラー"), "エラー");
  dos::reset_output_charset();
}

TEST(TextOut, CharsetFromEnvironment) {
  setenv("KX3D_CHARSET", "cp932", 1);
  // The detected charset is kept until a reset, so each change of the environment needs one to be
  // seen.
  dos::reset_output_charset();
  EXPECT_EQ(dos::output_charset(), dos::Charset::Cp932);
  setenv("KX3D_CHARSET", "utf-8", 1);
  dos::reset_output_charset();
  EXPECT_EQ(dos::output_charset(), dos::Charset::Utf8);
  unsetenv("KX3D_CHARSET");
  // KX3D_CHARSET had to go first because it wins over the locale. Here the part after the dot,
  // "SJIS", decides.
  setenv("LC_ALL", "ja_JP.SJIS", 1);
  dos::reset_output_charset();
  EXPECT_EQ(dos::output_charset(), dos::Charset::Cp932);
  unsetenv("LC_ALL");
  dos::reset_output_charset();
}

TEST(Wildcard, MatchesAsDos) {
  // The pattern must cover the whole name, so *.agc fails on x.agc.bak. A '?' needs a character to
  // stand for, so c?r.suf fails on cr.suf, while name.* also accepts a name with no dot.
  struct Case { const char* pat; const char* name; bool hit; } cases[] = {
      {"*.suf", "CAR.SUF", true}, {"*.SUF", "car.suf", true}, {"c?r.suf", "car.suf", true},
      {"c?r.suf", "cr.suf", false}, {"*", "anything", true}, {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false}, {"name.*", "name", true}, {"*.agc", "x.agc.bak", false},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::wildcard_match(c.pat, c.name), c.hit) << c.pat << " " << c.name;
}

TEST_F(ScratchDir, OpensExistingNamesCaseInsensitivelyThroughEitherSeparator) {
  ::mkdir("Sub", 0755);
  touch("Sub/SCALE.DAT", "hello");
  FILE* f = dos::open_existing("sub\\scale.dat", "rb");
  ASSERT_NE(f, nullptr);
  // Eight zeroed bytes for a five-byte read leave the terminator that EXPECT_STREQ needs.
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, 5, f), 5u);
  std::fclose(f);
  EXPECT_STREQ(buf, "hello");
  EXPECT_TRUE(dos::file_exists("SUB/Scale.Dat"));
  EXPECT_FALSE(dos::file_exists("sub/none.dat"));
  // A folder exists under this name, but only regular files count.
  EXPECT_FALSE(dos::file_exists("sub"));
  EXPECT_EQ(dos::open_existing("missing.dat", "rb"), nullptr);
}

// Only regular files open: a folder, a device or a FIFO (which would block its opener
// until a writer comes) is refused at once, in every mode.
TEST_F(ScratchDir, OpensOnlyRegularFiles) {
  ::mkdir("dir.atr", 0755);
  ASSERT_EQ(::mkfifo("pipe.atr", 0644), 0);
  for (const char* name : {"dir.atr", "pipe.atr", "/dev/zero", "/dev/null"})
    for (const char* mode : {"rb", "r+b", "ab"}) EXPECT_EQ(dos::open_existing(name, mode), nullptr) << name << mode;
  EXPECT_FALSE(dos::file_exists("pipe.atr"));
  touch("plain.atr");
  for (const char* mode : {"rb", "r+b", "ab"}) {
    FILE* f = dos::open_existing("PLAIN.ATR", mode);
    ASSERT_NE(f, nullptr) << mode;
    std::fclose(f);
  }
  // "ab" creates a missing file.
  FILE* f = dos::open_existing("new.dat", "ab");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(dos::file_exists("new.dat"));
  EXPECT_TRUE(dos::can_create("other.dat"));
  // The folder itself is missing, so no file could be created in it.
  EXPECT_FALSE(dos::can_create("nowhere/other.dat"));
}

// With CP932 names a 0x5C trail byte (表 is 95 5C, ソ is 83 5C) belongs to its
// character: no separator, and a trail byte 'A' (ア is 83 41) is not folded to 'a' (ャ
// is 83 61). Such files are found, opened and created under their names.
TEST_F(ScratchDir, ShiftJisNamesKeepTheirTrailBytes) {
  dos::set_output_charset(dos::Charset::Cp932);
  // The first 5C separates and becomes '/'; the second follows the lead byte 95 and stays.
  EXPECT_EQ(dos::host_path("dir\\\x95\x5C.atr"), "dir/\x95\x5C.atr");
  // The drive colon at index 1 counts as a separator here; the 5C at index 3 is a trail byte.
  EXPECT_EQ(dos::last_separator("a:\x83\x5C"), 1u);
  EXPECT_EQ(dos::last_path_separator("\x95\x5C\x83\x5C"), std::string_view::npos);
  EXPECT_EQ(dos::last_path_separator("\x81/x"), 1u);  // a lead byte before '/' stands alone
  EXPECT_FALSE(dos::names_equal("\x83\x41", "\x83\x61"));
  EXPECT_TRUE(dos::names_equal("\x83\x41.ATR", "\x83\x41.atr"));
  EXPECT_FALSE(dos::wildcard_match("\x83\x41*", "\x83\x61.atr"));
  // One '?' takes the whole two-byte character, not just its lead byte.
  EXPECT_TRUE(dos::wildcard_match("?.atr", "\x95\x5C.ATR"));
  ::mkdir("\x95\x5C", 0755);
  FILE* f = dos::create_file("\x95\x5C\\\x83\x5C.atr");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(dos::file_exists("\x95\x5C\\\x83\x5C.ATR"));
  EXPECT_EQ(dos::find_matches("\x95\x5C\\*.atr"), std::vector<std::string>{"\x95\x5C\\\x83\x5C.atr"});
  dos::OutputFile out;
  ASSERT_TRUE(out.open("\x95\x5C\\\x95\x5C.col"));
  ASSERT_TRUE(out.commit());
  EXPECT_TRUE(dos::file_exists("\x95\x5C/\x95\x5C.col"));
  // UTF-8 names: every 0x5C separates, byte by byte.
  dos::set_output_charset(dos::Charset::Utf8);
  // The same bytes now read one by one: 95 stands alone and 5C becomes '/'.
  EXPECT_EQ(dos::host_path("\x95\x5C.atr"), "\x95/.atr");
  // Without lead bytes, 41 and 61 are plain 'A' and 'a' and fold together.
  EXPECT_TRUE(dos::names_equal("\x83\x41", "\x83\x61"));
  // The file is still on disk, but its name now splits at every 5C into a path that does not
  // exist.
  EXPECT_FALSE(dos::file_exists("\x95\x5C\\\x83\x5C.atr"));
  dos::reset_output_charset();
}

TEST_F(ScratchDir, FindsSortedRegularFilesWithPrefixAsWritten) {
  ::mkdir("m", 0755);
  ::mkdir("m/dir.suf", 0755);
  touch("m/b.suf");
  touch("m/A.SUF");
  touch("m/c.atr");
  // m/dir.suf matches the pattern but is a folder, so two hits remain. They keep the prefix "M\"
  // as typed although the folder is stored as "m".
  auto hits = dos::find_matches("M\\*.suf");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0], "M\\A.SUF");
  EXPECT_EQ(hits[1], "M\\b.suf");
  EXPECT_EQ(dos::find_matches("m/*.atr"), std::vector<std::string>{"m/c.atr"});
  EXPECT_TRUE(dos::find_matches("nowhere/*.x").empty());
}

// Among names that differ only in case the exact one wins, else the first in byte order
// (capitals before small letters); the choice follows the folder as it changes.
TEST_F(ScratchDir, CaseInsensitiveLookupPrefersTheExactNameThenByteOrder) {
  ::mkdir("pics", 0755);
  for (const char* n : {"pics/a.bmp", "pics/A.bmp", "pics/A.BMP"}) touch(n);
  struct Case {
    const char* name;
    const char* found;
  } cases[] = {{"pics/a.bmp", "pics/a.bmp"}, {"pics/A.bmp", "pics/A.bmp"}, {"pics/a.Bmp", "pics/A.BMP"},
               {"PICS/a.BMP", "pics/A.BMP"}, {"pics/b.bmp", ""}};
  for (const Case& c : cases) EXPECT_EQ(dos::find_existing(c.name), c.found) << c.name;
  ::unlink("pics/A.BMP");
  EXPECT_EQ(dos::find_existing("pics/a.Bmp"), "pics/A.bmp");
  touch("pics/B.BMP");
  EXPECT_EQ(dos::find_existing("pics/b.bmp"), "pics/B.BMP");
  ::rename("pics/B.BMP", "pics/c.bmp");
  EXPECT_EQ(dos::find_existing("pics/b.bmp"), "");
  EXPECT_EQ(dos::find_existing("pics/C.BMP"), "pics/c.bmp");
}

// A folder is read once for any number of lookups, not once per lookup; while it changes
// (within two seconds of its last change) a name it does not hold is looked for again,
// after that only when its time stamps move, so a file that appears later is still found.
TEST_F(ScratchDir, LookupsReadAFolderOnceWhileItStaysUnchanged) {
  ::mkdir("many", 0755);
  for (int i = 0; i < 300; ++i) touch("many/p" + std::to_string(i) + ".bmp");
  uint64_t before = dos::folder_reads();
  for (int i = 0; i < 300; ++i) ASSERT_NE(dos::find_existing("many/P" + std::to_string(i) + ".BMP"), "");
  EXPECT_LE(dos::folder_reads() - before, 2u);
  EXPECT_EQ(dos::find_existing("many/P300.BMP"), "");  // a fresh folder: a miss looks again
  // Once the folder has settled, misses cost no read until it changes.
  ::sleep(3);
  EXPECT_NE(dos::find_existing("many/P0.BMP"), "");
  before = dos::folder_reads();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(dos::find_existing("many/Q.BMP"), "");
  EXPECT_EQ(dos::folder_reads() - before, 0u);
  touch("many/q.bmp");
  EXPECT_EQ(dos::find_existing("many/Q.BMP"), "many/q.bmp");
  EXPECT_EQ(dos::folder_reads() - before, 1u);
}

TEST_F(ScratchDir, SlashIsAnOptionOnlyWhenNoFileHasThatName) {
  EXPECT_TRUE(dos::is_option("-o"));
  EXPECT_TRUE(dos::is_option("/o"));
  // This test does not create /tmp/x, yet a name with a further slash is still taken as a path.
  EXPECT_FALSE(dos::is_option("/tmp/x"));
  EXPECT_FALSE(dos::is_option("a.suf"));
  EXPECT_FALSE(dos::is_option(dir_));  // an existing absolute path with one component... or more
}

TEST_F(ScratchDir, OutputFileAppearsOnlyOnCommit) {
  {
    // This one goes out of scope without a commit, so nothing may be left under the final name.
    dos::OutputFile out;
    ASSERT_TRUE(out.open("a.bin"));
    out.put_u16le(0x1234);
    out.put_u32be(0xA1B2C3D4);
    EXPECT_FALSE(dos::file_exists("a.bin"));
  }
  EXPECT_FALSE(dos::file_exists("a.bin"));
  dos::OutputFile out;
  ASSERT_TRUE(out.open("a.bin"));
  out.put_u16le(0x1234);
  out.put_u32be(0xA1B2C3D4);
  ASSERT_TRUE(out.commit());
  std::ifstream in("a.bin", std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  // 0x1234 goes out low byte first (34 12) and 0xA1B2C3D4 high byte first (A1 B2 C3 D4).
  EXPECT_EQ(got, std::string("\x34\x12\xA1\xB2\xC3\xD4", 6));
  dos::OutputFile bad;
  // A missing folder is reported by open already, not left for commit.
  EXPECT_FALSE(bad.open("no/such/dir/a.bin"));
}

TEST(Numeric, ConversionsAreDefinedEverywhere) {
  EXPECT_EQ(dos::trunc_to_i32(std::nan("")), 0);
  // A plain cast of a value outside the target's range, or of NaN, is undefined in C++; these
  // helpers give a fixed result instead.
  EXPECT_EQ(dos::trunc_to_i32(1e300), INT32_MAX);
  EXPECT_EQ(dos::trunc_to_i32(-1e300), INT32_MIN);
  EXPECT_EQ(dos::trunc_to_i32(-2.9), -2);
  // 65537.5 truncates to 65537, which is 0x10001, and the low 16 bits give 1. The saturating form
  // below clamps -40000 to the nearest limit instead.
  EXPECT_EQ(dos::trunc_to_i16_wrap(65537.5), 1);
  EXPECT_EQ(dos::trunc_to_i16_sat(-40000.0), -32768);
  EXPECT_EQ(dos::round_half_away_i64(-2.5), -3);
  EXPECT_EQ(dos::round_half_away_i64(2.5), 3);
  // The low 16 bits are 0x8000, which is -32768 as a signed value.
  EXPECT_EQ(dos::wrap16(0x18000), -32768);
}

// With the range -3 to 240 both ends are accepted, and 241 and -4 fall just outside. A leading
// space is allowed, a trailing one is not.
TEST(Numeric, DecimalValuesAreWholeNumbersInTheirRange) {
  struct Case {
    const char* text;
    bool ok;
    long value;
  } cases[] = {{"16", true, 16},  {"-3", true, -3},   {"+240", true, 240}, {"241", false, 0},
               {"-4", false, 0},  {"", false, 0},     {"12x", false, 0},   {"0x10", false, 0},
               {" 16", true, 16}, {"16 ", false, 0},  {"99999999999999999999", false, 0}};
  for (const Case& c : cases) {
    // Starts at 0 for each case, and the failing cases expect 0, so a rejected number must not be
    // left in v.
    long v = 0;
    EXPECT_EQ(dos::parse_decimal(c.text, -3, 240, v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

}  // namespace
