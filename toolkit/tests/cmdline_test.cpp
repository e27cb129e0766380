/*
 * Runs the command-line expansion on real files in a scratch folder and compares the argument
 * list, the return code and the exact warnings on standard error. The expand helper builds an argv
 * from strings the fixture holds, captures what is printed and returns copies of the entries,
 * while the resulting array stays reachable for pointer checks. The file-name tests need no
 * folder, and the usage and error tests catch the end of the program as an exception. The charset,
 * the size of the names pool and the usage lines are settings that persist between calls, so a
 * test that changes one affects whatever runs next unless it is set again.
 */
#include "toolkit/cmdline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/exit.h"
#include "platform/dos/textout.h"

using namespace toolkit;

namespace {

using Names = std::vector<std::string>;

// Outcome of one expansion. The strings are copies, so a result stays valid after a later expand
// call has refilled the fixture's storage.
struct Expansion {
  int rc = 0;
  Names args;  // entries after the program name
  std::string err;
};

// A scratch folder that is the current folder during the test.
class CmdlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::set_output_charset(dos::Charset::Utf8);
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a string constant.
    char tmpl[] = "/tmp/kxcmd-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    char buf[4096];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    old_ = buf;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    // Some tests shrink the pool to a few bytes; setting it for every test keeps that from
    // reaching the next one.
    set_names_pool_size(NAMES_POOL_DEFAULT);
  }
  void TearDown() override {
    // Go back first: the scratch folder is about to be deleted and must not remain the current
    // folder of the process.
    ASSERT_EQ(::chdir(old_.c_str()), 0);
    std::system(("rm -rf " + dir_).c_str());
    dos::reset_output_charset();
  }

  static void write(const std::string& path, const std::string& text = "x") {
    std::ofstream(path, std::ios::binary) << text;
  }
  static void mkdir(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); }

  // Expands "prog" followed by args; keeps the argument strings alive for pointer checks.
  Expansion expand(const Names& args, int n_ext = EXT_TABLE_SIZE, const char* const* list = ext_table) {
    storage_.assign(1, "prog");
    storage_.insert(storage_.end(), args.begin(), args.end());
    argv_.clear();
    // Pointers are taken only once storage_ is complete, because growing the vector would move the
    // strings and leave earlier pointers dangling.
    for (auto& s : storage_) argv_.push_back(s.data());
    // A real argv ends with a null entry that argc does not count. The check after the call
    // requires the expanded array to keep that form.
    argv_.push_back(nullptr);
    int argc = static_cast<int>(storage_.size());
    char** argv = argv_.data();
    Expansion e;
    testing::internal::CaptureStderr();
    // The call changes argc and argv themselves, so everything below sees the expanded array and
    // its new count.
    e.rc = expand_args(argc, argv, n_ext, list);
    e.err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(argv[0], "prog");
    EXPECT_EQ(argv[argc], nullptr);
    for (int i = 1; i < argc; ++i) e.args.emplace_back(argv[i]);
    expanded_argv_ = argv;
    return e;
  }

  std::string dir_, old_;
  std::vector<std::string> storage_;
  std::vector<char*> argv_;
  // Array produced by the latest expand call. Its entries may point into storage_, so it must be
  // read before the next call.
  char** expanded_argv_ = nullptr;
};

TEST_F(CmdlineTest, WildcardMatchesAreFilteredByTheProgramsExtensions) {
  for (const char* f : {"b.atr", "a.SUF", "c.AGC", "d.COL", "e.txt", "noext"}) write(f);
  mkdir("dir.suf");  // folders never match
  struct Case {
    const char* pattern;
    int n_ext;
    const char* const* list;
    Names expected;
  };
  // A file has to match both the pattern and one of the first n_ext extensions. That is why *.AGC
  // finds nothing with a count of 4 although c.AGC exists, and why a count of 0 lets nothing
  // through. Case is ignored in the comparison, yet the name is returned as it is spelled on disk.
  const std::vector<Case> cases = {
      {"*.*", 4, ext_table, {"a.SUF", "b.atr"}},             // tarvock
      {"*.AGC", 4, ext_table, {}},
      {"*", EXT_TABLE_SIZE, ext_table, {"a.SUF", "b.atr", "c.AGC", "d.COL"}},  // pindrel
      {"?.suf", EXT_TABLE_SIZE, ext_table, {"a.SUF"}},
      {"*.*", 0, nullptr, {}},                                 // kelvane
      {"*.zzz", EXT_TABLE_SIZE, ext_table, {}},
  };
  for (const Case& c : cases) {
    Expansion e = expand({c.pattern}, c.n_ext, c.list);
    EXPECT_EQ(e.args, c.expected) << c.pattern << " " << c.n_ext;
    // A pattern without matches simply disappears from the list; it is neither an error nor worth
    // a warning.
    EXPECT_EQ(e.rc, 0);
    EXPECT_EQ(e.err, "") << c.pattern;
  }
}

TEST_F(CmdlineTest, MatchesKeepThePatternsDirectoryPrefix) {
  mkdir("sub");
  write("sub/m.suf");
  write("top.suf");
  const std::string abs = dir_ + "/sub/";
  struct Case {
    std::string pattern;
    Names expected;
  };
  // The prefix is repeated exactly as typed, with its own kind of separator, and only the part
  // after it comes from the folder. So *.SUF behind an absolute path gives m.suf in the spelling
  // on disk, and C: stays in front of a file found in the current folder.
  for (const Case& c : std::vector<Case>{{"sub\\*.suf", {"sub\\m.suf"}},
                                         {"sub/*.suf", {"sub/m.suf"}},
                                         {abs + "*.SUF", {abs + "m.suf"}},
                                         {"C:*.suf", {"C:top.suf"}},
                                         {"nodir\\*.suf", {}}}) {
    EXPECT_EQ(expand({c.pattern}).args, c.expected) << c.pattern;
  }
}

// Shift-JIS names: "\x95\x5C" is 表 and "\x83\x5C" is ソ, whose trail byte is 0x5C. With
// CP932 names the trail byte is no separator, in the pattern's prefix nor in the names
// found; with UTF-8 names (the fixture's charset) every 0x5C separates.
TEST_F(CmdlineTest, ShiftJisTrailBytesAreNoSeparators) {
  // Folder and files are created from raw bytes, so the names on disk are the same under either
  // charset; only their interpretation changes below.
  mkdir("\x95\x5C");
  write("\x95\x5C/\x83\x5C.suf");
  write("\x83\x5C.suf");
  dos::set_output_charset(dos::Charset::Cp932);
  EXPECT_EQ(expand({"\x95\x5C\\*.suf"}).args, Names{"\x95\x5C\\\x83\x5C.suf"});
  EXPECT_EQ(expand({"?.suf"}).args, Names{"\x83\x5C.suf"});  // '?' takes ソ whole
  EXPECT_EQ(file_part("\x95\x5C\\\x83\x5C.suf"), "\x83\x5C.suf");
  EXPECT_EQ(file_part("\x83\x5C"), "\x83\x5C");
  EXPECT_EQ(lookup_ext("\x95\x5C.suf"), EXT_SUF);
  EXPECT_EQ(replace_ext("\x95\x5C", ".AGC"), "\x95\x5C.AGC");
  EXPECT_TRUE(has_base_name("\x83\x5C"));
  dos::set_output_charset(dos::Charset::Utf8);
  // The same two bytes now end in a separator with nothing behind it, so the file part is empty
  // and there is no base name.
  EXPECT_EQ(file_part("\x83\x5C"), "");
  EXPECT_FALSE(has_base_name("\x83\x5C"));
  EXPECT_EQ(expand({"\x95\x5C\\*.suf"}).args, Names{});  // the folder "\x95" does not exist
}

TEST_F(CmdlineTest, OptionsAndPlainArgumentsPassUnchanged) {
  write("x.suf");
  // A leading - or / marks an option, so -o*.agc is not expanded even though it holds a wildcard.
  // Plain names pass whether or not the file exists: no dir folder is made here.
  Expansion e = expand({"-o*.agc", "/?", "name.suf", "-", "", "dir/x.suf"});
  EXPECT_EQ(e.args, (Names{"-o*.agc", "/?", "name.suf", "-", "", "dir/x.suf"}));
  // Taken over, not copied: the entries are the command line's own strings.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(expanded_argv_[i], storage_[i].data()) << i;
}

TEST_F(CmdlineTest, ResponseFilesAreSplitIntoWords) {
  write("k.atr");
  write("l.ATR");
  // Blanks, tabs, line ends, vertical tabs and form feeds all separate words. Wildcards inside the
  // file are expanded, but @x and #y come through as plain words, so response files do not nest.
  write("list.rsp", "one.suf\ttwo.suf\r\n  -o out @x #y /z \v\f*.atr\n\nlast.frm");
  // The length of 12 keeps the embedded zero byte, which separates words like a blank. The 0x1A
  // byte ends the text, so after.suf must not appear. It stands in a literal of its own because
  // the a of after would otherwise be read as a further hex digit.
  write("more", std::string("a.suf\0b.suf ", 12) + "\x1A" + "after.suf");
  // Both @ and # introduce a response file, and #MORE opens the file more, so case does not matter
  // in its name.
  Expansion e = expand({"first", "@list.rsp", "#MORE", "end"});
  EXPECT_EQ(e.args, (Names{"first", "one.suf", "two.suf", "-o", "out", "@x", "#y", "/z", "k.atr", "l.ATR",
                           "last.frm", "a.suf", "b.suf", "end"}));
  EXPECT_EQ(e.err, "");
}

TEST_F(CmdlineTest, UnreadableResponseFileIsDroppedWithAWarning) {
  mkdir("adir");
  // A bare @ counts as a response file with an empty name, which leaves two blanks side by side in
  // its warning. None of the three failures changes the return code, and the argument after them
  // is kept.
  Expansion e = expand({"@missing.rsp", "@", "#adir", "keep"});
  EXPECT_EQ(e.args, Names{"keep"});
  EXPECT_EQ(e.rc, 0);
  EXPECT_EQ(e.err,
            "警告：レスポンスファイル missing.rsp が開けません。\n"
            "警告：レスポンスファイル  が開けません。\n"
            "警告：レスポンスファイル adir が開けません。\n");
}

// A word is never split, wherever it lies on a line of any length: a long word, and a
// line of 40 names (as "echo *.AFM > list.rsp" writes) whose 254th character falls
// inside a name.
TEST_F(CmdlineTest, WordsOfLongLinesStayWhole) {
  const std::string word(300, 'w');
  Names names;
  std::string line;
  for (int i = 0; i < 40; ++i) {
    names.push_back("m" + std::to_string(i) + ".AFM");
    line += names.back() + " ";
  }
  ASSERT_GT(line.size(), 254u);
  // The third line puts 600 blanks before its only word, so long runs of separators are covered as
  // well as long words.
  write("long.rsp", word + " tail\n" + line + "\n" + std::string(600, ' ') + "last");
  Names expected{word, "tail"};
  expected.insert(expected.end(), names.begin(), names.end());
  expected.push_back("last");
  Expansion e = expand({"@long.rsp"});
  EXPECT_EQ(e.args, expected);
  EXPECT_EQ(e.err, "");

  // A word longer than the whole names pool is dropped whole, with a warning.
  set_names_pool_size(12);
  // The 25 characters form one word with a wildcard in it. It is refused before any matching, and
  // the warning shows just its beginning. The word next needs 5 bytes and still fits into the 12.
  write("over.rsp", std::string(20, 'x') + "*.suf next");
  e = expand({"@over.rsp"});
  EXPECT_EQ(e.args, Names{"next"});
  EXPECT_EQ(e.err, "警告：ファイル名の領域が足りないため、xxxxxxxxxxxx... を無視しました。\n");
}

TEST_F(CmdlineTest, NeverMoreThan200EntriesAndExtraOnesAreReported) {
  auto words = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "w" + std::to_string(i) + ".suf\n";
    return s;
  };
  // The comparison is exact, so the warning must come once however many entries are dropped: the
  // file of 300 words loses over a hundred and prints a single line.
  const std::string warning = "警告：引数が200個を超えたため、それ以降を無視しました。\n";
  struct Case {
    const char* what;
    // A function rather than a list, so that the files a case needs are written only when that
    // case runs.
    std::function<Names()> args;
    size_t expected_entries;
    int rc;
  };
  // The limit of 200 includes the program name, which leaves 199 for arguments. In the last case
  // 197 plain names leave room for two of the five matches, so the pattern is cut short and the
  // return code is -1.
  const std::vector<Case> cases = {
      {"199 arguments fit", [] { return Names(199, "a.suf"); }, 199, 0},
      {"200 arguments", [] { return Names(200, "a.suf"); }, 199, -1},
      {"response file of 300 words, then more",
       [&] {
         write("many.rsp", words(300));
         return Names{"@many.rsp", "after.suf"};
       },
       199, -1},
      {"response file of exactly 199 words", [&] {
         write("fit.rsp", words(199));
         return Names{"@fit.rsp"};
       },
       199, 0},
      {"wildcard beyond the limit",
       [&] {
         for (int i = 0; i < 5; ++i) write("p" + std::to_string(i) + ".suf");
         Names args(197, "a.suf");
         args.push_back("p*.suf");
         return args;
       },
       199, -1},
  };
  for (const Case& c : cases) {
    Expansion e = expand(c.args());
    EXPECT_EQ(e.args.size(), c.expected_entries) << c.what;
    EXPECT_EQ(e.rc, c.rc) << c.what;
    EXPECT_EQ(e.err, c.rc ? warning : "") << c.what;
  }
}

TEST_F(CmdlineTest, NamesPoolKeepsOneByteFreeAndDropsWhatDoesNotFit) {
  set_names_pool_size(12);
  // "abcdefghij" takes 11 of 12 bytes; nothing more fits, not even one character.
  write("r.rsp", "abcdefghij x abc");
  // A name costs its length plus a terminating zero: after the first word 11 bytes are used, so x
  // would need 13. The plain argument still gets in because command-line strings are taken over
  // without using the pool.
  Expansion e = expand({"@r.rsp", "plain.suf"});
  EXPECT_EQ(e.args, (Names{"abcdefghij", "plain.suf"}));
  EXPECT_EQ(e.err,
            "警告：ファイル名の領域が足りないため、x を無視しました。\n"
            "警告：ファイル名の領域が足りないため、abc を無視しました。\n");

  write("r2.rsp", "abcdefghijk y");  // 12 bytes would leave none free
  // That y fits also shows that each expansion starts with an empty pool, since the call before
  // had used 11 of the 12 bytes.
  EXPECT_EQ(expand({"@r2.rsp"}).args, Names{"y"});

  // A pattern stops at the first match that does not fit; later arguments still count.
  set_names_pool_size(20);
  // Each of the first two names takes 7 bytes, so 14 of 20 are used and cc.suf would need 21.
  for (const char* f : {"aa.suf", "bb.suf", "cc.suf", "d.suf"}) write(f);
  Expansion w = expand({"*.suf", "after"});
  EXPECT_EQ(w.args, (Names{"aa.suf", "bb.suf", "after"}));  // the third would leave no byte free
  EXPECT_EQ(w.err, "警告：ファイル名の領域が足りないため、*.suf の展開を打ち切りました。\n");

  set_names_pool_size(NAMES_POOL_TARVOCK);
  EXPECT_EQ(expand({}).args, Names{});
  EXPECT_EQ(arg_pool().pool_size, NAMES_POOL_TARVOCK);
}

TEST_F(CmdlineTest, AnExpansionMayBeExpandedAgain) {
  write("r.rsp", "a.suf b.suf");
  Expansion first = expand({"@r.rsp", "c.suf"});
  int argc = static_cast<int>(first.args.size()) + 1;
  // The result of the first call becomes the input of the second. Its names came from a response
  // file, so the second call must not overwrite them while it still reads them.
  char** argv = expanded_argv_;
  EXPECT_EQ(expand_args(argc, argv, EXT_TABLE_SIZE, ext_table), 0);
  EXPECT_EQ(Names(argv + 1, argv + argc), first.args);
}

TEST_F(CmdlineTest, DirectorySearchListsOrdinaryFilesByName) {
  for (const char* f : {"b.SUF", "a.suf", "c.atr"}) write(f);
  mkdir("d.suf");
  mkdir("sub");
  write("sub/z.suf");
  std::vector<std::string> found;
  // first_match starts a search and next_match, which takes no argument, continues it, so only one
  // search can be under way. Each name is copied before the next call.
  for (const char* n = first_match("*.suf", FIND_ORDINARY); n; n = next_match()) found.emplace_back(n);
  EXPECT_EQ(found, (Names{"a.suf", "b.SUF"}));
  // The result is the bare file name: the folder given in the pattern is not put in front, unlike
  // in the expansion.
  EXPECT_STREQ(first_match("sub/*.*", FIND_ORDINARY), "z.suf");
  EXPECT_EQ(next_match(), nullptr);
  EXPECT_EQ(first_match("none*", FIND_ORDINARY), nullptr);
}

TEST(FileNames, LookupExtLooksOnlyInTheLastComponent) {
  struct Case {
    const char* name;
    int index;
  };
  // The whole extension has to agree apart from case, so .su and .sufx both fail. Only the last
  // dot counts, and a dot in a folder name is no extension.
  for (const Case& c : std::vector<Case>{{"a.atr", EXT_ATR},
                                         {"A.SUF", EXT_SUF},
                                         {"x.Frm", EXT_FRM},
                                         {"x.fsc", EXT_FSC},
                                         {"x.pic", EXT_PIC},
                                         {"x.col", EXT_COL},
                                         {"x.agc", EXT_AGC},
                                         {"x.AFM", EXT_AFM},
                                         {"x.bg8", -1},
                                         {"x.sufx", -1},
                                         {"x.su", -1},
                                         {"x.suf.bak", -1},
                                         {"noext", -1},
                                         {"name.", -1},
                                         {"..\\dir\\name", -1},
                                         {"../dir/name", -1},
                                         {"dir.atr/name", -1},
                                         {"dir.x\\name.agc", EXT_AGC},
                                         {".suf", EXT_SUF}}) {
    EXPECT_EQ(lookup_ext(c.name), c.index) << c.name;
  }
  EXPECT_STREQ(ext_table_bg8[EXT_BG8], ".BG8");
  // The shared entries must be equal, so that an index means the same extension in either table.
  for (int i = 0; i < EXT_TABLE_SIZE; ++i) EXPECT_STREQ(ext_table_bg8[i], ext_table[i]);
}

TEST(FileNames, ReplaceExtAndFilePart) {
  struct Replace {
    const char* name;
    const char* ext;
    const char* result;
  };
  // The new extension replaces everything from the last dot of the last component, or is appended
  // when that component has none, as in d.x/name. It brings its own dot, so an empty one just
  // strips the old extension.
  for (const Replace& c : std::vector<Replace>{{"model.suf", ".AGC", "model.AGC"},
                                               {"model", ".AGC", "model.AGC"},
                                               {"a.b.c", ".X", "a.b.X"},
                                               {"dir\\obj.agc", "", "dir\\obj"},
                                               {"..\\dir\\name", ".AGC", "..\\dir\\name.AGC"},
                                               {"d.x/name", ".AFM", "d.x/name.AFM"},
                                               {"", ".COL", ".COL"}}) {
    EXPECT_EQ(replace_ext(c.name, c.ext), c.result) << c.name;
  }
  struct Part {
    const char* path;
    const char* result;
  };
  for (const Part& c : std::vector<Part>{{"C:\\kx\\obj.agc", "obj.agc"},
                                         {"dir/obj.agc", "obj.agc"},
                                         {"a\\b/c.agc", "c.agc"},
                                         {"a/b\\c.agc", "c.agc"},
                                         {"obj.agc", "obj.agc"},
                                         {"dir\\", ""}}) {
    EXPECT_EQ(file_part(c.path), c.result) << c.path;
  }
}

struct Exit {
  // Stays at -1 when the function returns normally, which tells that case apart from an exit with
  // any code used here.
  int code = -1;
  std::string out, err;
};
Exit capture_exit(const std::function<void()>& f) {
  Exit x;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  try {
    f();
  } catch (const dos::ToolExit& e) {
    x.code = e.code;
  }
  x.out = testing::internal::GetCapturedStdout();
  x.err = testing::internal::GetCapturedStderr();
  return x;
}

TEST(UsageAndErrors, UsagePrintsLinesUpToTheFirstEmptyOne) {
  dos::set_output_charset(dos::Charset::Utf8);
  static const char* const lines[] = {"banner Ver.1", "使用法: tool <.SUF>", "", "hidden"};
  set_usage_lines(lines);
  Exit x = capture_exit([] { print_usage(); });
  EXPECT_EQ(x.code, 1);
  EXPECT_EQ(x.out, "banner Ver.1\n使用法: tool <.SUF>\n");
  EXPECT_EQ(x.err, "");

  dos::set_output_charset(dos::Charset::Cp932);
  static const char* const short_table[] = {"エラー"};
  set_usage_lines(short_table);
  EXPECT_EQ(capture_exit([] { print_usage(); }).out, "\x83\x47\x83\x89\x81\x5B\n");
  set_usage_lines({});
  dos::reset_output_charset();
}

TEST(UsageAndErrors, ErrorExitPrintsTheErrorLineOnlyForFlag0) {
  dos::set_output_charset(dos::Charset::Utf8);
  struct Case {
    int flag;
    const char* message;
    const char* err;
  };
  for (const Case& c : std::vector<Case>{
           {0, "オプションの指定の誤り", "コマンドラインエラー：オプションの指定の誤り\nエラーが発生しました。\n\n"},
           {1, nullptr, "エラーが発生しました。\n\n"},
           {1, "ignored", "エラーが発生しました。\n\n"}}) {
    Exit x = capture_exit([&] { error_exit(c.flag, c.message); });
    EXPECT_EQ(x.code, 1);
    EXPECT_EQ(x.out, "");
    EXPECT_EQ(x.err, c.err);
  }
  dos::reset_output_charset();
}

}  // namespace
