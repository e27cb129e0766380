/*
 * Writes small ATR texts to disk, parses them with read_atr and compares the resulting linked Atr
 * records, the printed messages and the way the run ended. The tests go through read(), where
 * guard() turns an exit of the program into exit_code, so fatal inputs can be tested like the
 * others. Expected colours are raw fixed-point numbers in which 32768 stands for 1.0, except spc2,
 * which has its own scale. To read several files into one list, a test hands the head of the
 * earlier list to the next read().
 */
#include "toolkit/atrread.h"

#include <gtest/gtest.h>

#include "toolkit/tests/reader_fixture.h"

#include <cstdio>
#include <string>

#include "platform/dos/exit.h"
#include "platform/dos/textout.h"
#include "toolkit/alloc.h"
#include "toolkit/scanner.h"

namespace {

using namespace toolkit;

// Reads ATR text as one file; exit_code is set when the reader ended the program.
class AtrReaderTest : public ReaderFixture {
 protected:
  // A list passed in is appended to and its head comes back. After an error the result is null and
  // the list passed in stays as it was.
  Atr* read(const std::string& text, Atr* list = nullptr, const std::string& name = "t.atr") {
    std::string path = write(name, text);
    return guard([&] { return read_atr(path.c_str(), list); });
  }
};

// Compares the raw integers without tolerance, so the scale itself is tested: 0.25 has to give
// exactly 8192.
void expect_fix(const FixVector& v, int32_t x, int32_t y, int32_t z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
}

TEST_F(AtrReaderTest, BlockStartsClearedAndTakesItsColour) {
  Atr* a = read("atr red {\n col ( rgb ( 1 0 0 ) )\n}\n");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(output(), "");
  EXPECT_STREQ(a->name, "red");
  expect_fix(a->col, 32768, 0, 0);
  // The block mentions none of these, so a value other than zero means the record was not cleared
  // when it was made.
  for (const FixVector* c : {&a->amb, &a->dif, &a->spc, &a->spc2, &a->ref, &a->tra, &a->rfr,
                             &a->att})
    expect_fix(*c, 0, 0, 0);
  EXPECT_EQ(a->power, 0);
  EXPECT_EQ(a->chromatic, 0);
  EXPECT_EQ(a->mapkind, MAP_NONE);
  EXPECT_EQ(a->next, nullptr);
}

// Each case: one statement, the field it sets with the expected value, and chromatic.
TEST_F(AtrReaderTest, ColourStatements) {
  struct Case {
    const char* statement;
    // A pointer to member lets one loop check whichever colour the statement sets.
    FixVector Atr::*field;
    FixVector value;
    int16_t chromatic;
  };
  // chromatic follows the way a colour is written, not its value: rgb ( 0.5 0.5 0.5 ) gives 1,
  // while a plain 0.5 gives the same 16384 triple and 0. In hsv ( 0 1 0.5 ) the third number acts
  // as lightness, so 0.5 at full saturation is pure red, 32768 0 0.
  const Case cases[] = {
      {"amb ( 1 )", &Atr::amb, {32768, 32768, 32768}, 0},
      {"dif ( rgb ( 0.5 0.5 0.5 ) )", &Atr::dif, {16384, 16384, 16384}, 1},
      {"dif ( 0.5 )", &Atr::dif, {16384, 16384, 16384}, 0},
      {"ref ( hsv ( 0 1 0.5 ) )", &Atr::ref, {32768, 0, 0}, 1},
      {"tra ( -0.5 )", &Atr::tra, {-16384, -16384, -16384}, 0},
      {"rfr ( rgb ( 0 1 0 ) )", &Atr::rfr, {0, 32768, 0}, 1},
      {"att ( 0.25 )", &Atr::att, {8192, 8192, 8192}, 0},
      {"col ( hsv ( 0 1 0.5 ) )", &Atr::col, {32768, 0, 0}, 0},  // col's form does not count
      {"att 0.25", &Atr::att, {8192, 8192, 8192}, 0},            // old form, no brackets
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    Atr* a = read(std::string("atr x { ") + c.statement + " }");
    ASSERT_NE(a, nullptr);
    const FixVector& v = a->*c.field;
    expect_fix(v, c.value.x, c.value.y, c.value.z);
    EXPECT_EQ(a->chromatic, c.chromatic);
  }
  EXPECT_NE(output().find("警告：古い規格の書式です。：( がない。"), std::string::npos);
}

TEST_F(AtrReaderTest, SpecularStatement) {
  struct Case {
    const char* statement;
    FixVector spc, spc2;
    int32_t power;
    int16_t chromatic;
  };
  // Two scales meet here: spc and power are multiplied by 32768 (2.5 gives 81920), spc2 by 100
  // (0.25 gives 25). The second colour may be left out, and spc2 is then 0. An rgb form in either
  // colour sets chromatic. In the last case 1e12 * 32768 does not fit 32 bits, so power stops at
  // INT32_MAX.
  const Case cases[] = {
      {"spc ( 0.5 0.25 20 )", {16384, 16384, 16384}, {25, 25, 25}, 655360, 0},
      {"spc ( rgb ( 1 1 1 ) 20 )", {32768, 32768, 32768}, {0, 0, 0}, 655360, 1},
      {"spc ( 0.5 rgb ( 0.5 0.25 0 ) 2.5 )", {16384, 16384, 16384}, {50, 25, 0}, 81920, 1},
      // Large values are converted without overflow.
      {"spc ( 1 1000 1e12 )", {32768, 32768, 32768}, {100000, 100000, 100000}, INT32_MAX, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    Atr* a = read(std::string("atr x { ") + c.statement + " }");
    ASSERT_NE(a, nullptr);
    expect_fix(a->spc, c.spc.x, c.spc.y, c.spc.z);
    expect_fix(a->spc2, c.spc2.x, c.spc2.y, c.spc2.z);
    EXPECT_EQ(a->power, c.power);
    EXPECT_EQ(a->chromatic, c.chromatic);
  }
}

// A map needs its file name and all three sets of four numbers. One block below lacks mapsize and
// another has nothing but mapsize; both make the read return null.
TEST_F(AtrReaderTest, MapStatementsComeAsACompleteSet) {
  const char* full =
      "atr w { colormap ( nosuch.pic ) mapwind ( 1 2 3 4 ) mapview ( 5 6 7 8 )"
      " mapsize ( 9 10 11 12 ) }\n";
  Atr* a = read(full);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->mapkind, MAP_COLOR);
  EXPECT_STREQ(a->mapfile, "nosuch.pic");
  // The four numbers fill the array row by row: 1 2 3 4 puts 4 at [1][1], and 9 10 11 12 puts 11
  // at [1][0].
  EXPECT_EQ(a->mapwind[0][0], 1);
  EXPECT_EQ(a->mapwind[1][1], 4);
  EXPECT_EQ(a->mapview[0][1], 6);
  EXPECT_EQ(a->mapsize[1][0], 11);

  a = read("atr b { bumpmap ( x ) mapwind ( 1 2 3 4 ) mapview ( 5 6 7 8 ) }");
  EXPECT_EQ(a, nullptr);
  EXPECT_NE(output().find("マッピングデータがおかしい。"), std::string::npos);
  EXPECT_EQ(read("atr b { mapsize ( 1 2 3 4 ) }"), nullptr);
}

// The second block sets nothing, so any map name, number or colour found in it would have leaked
// from the block read just before.
TEST_F(AtrReaderTest, EachBlockStartsWithoutTheMapOfTheBlockBefore) {
  Atr* a = read(
      "atr m { bumpmap ( tex ) mapwind ( 1 2 3 4 ) mapview ( 5 6 7 8 ) mapsize ( 1 1 1 1 )"
      " amb ( 1 ) }\natr plain { }\n");
  ASSERT_NE(a, nullptr);
  Atr* plain = a->next;
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(a->mapkind, MAP_BUMP);
  EXPECT_EQ(plain->mapkind, MAP_NONE);
  EXPECT_STREQ(plain->mapfile, "");
  EXPECT_EQ(plain->mapwind[1][1], 0);
  EXPECT_EQ(plain->mapview[0][0], 0);
  EXPECT_EQ(plain->mapsize[0][0], 0);
  expect_fix(plain->amb, 0, 0, 0);
}

// The disk holds WOOD.PIC while the text asks for wood.pic: the search beside the ATR file ignores
// case, and the stored path joins that file's folder with the spelling used in the text.
TEST_F(AtrReaderTest, MapFileBesideTheAtrFileGetsItsDirectory) {
  write("models/WOOD.PIC", "x");
  write("here.pic", "x");
  const std::string text =
      "atr w { colormap ( wood.pic ) mapwind ( 0 0 1 1 ) mapview ( 0 0 1 1 )"
      " mapsize ( 0 0 1 1 ) }\n";
  Atr* a = read(text, nullptr, "models/CAR.ATR");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(a->mapfile), (dir_ / "models").string() + "/wood.pic");

  // A name that opens as given is kept as given.
  const std::string here = (dir_ / "here.pic").string();
  // From this folder here.pic opens directly although the ATR file lies in models, so the name
  // must come back without a folder in front.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  a = read("atr w { colormap ( here.pic ) mapwind ( 0 0 1 1 ) mapview ( 0 0 1 1 )"
           " mapsize ( 0 0 1 1 ) }",
           nullptr, "models/B.ATR");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->mapfile, "here.pic");
  // The current folder belongs to the whole process, so the test moves out of its scratch folder
  // before it ends.
  ASSERT_EQ(chdir("/"), 0);
}

// Names are compared without case: A repeats the a of the first file, which draws a warning but
// still adds a fourth record.
TEST_F(AtrReaderTest, ListIsInReadingOrderOverFilesAndKeepsDuplicates) {
  Atr* list = read("atr a { } atr b { }", nullptr, "one.atr");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(read("atr c { } atr A { }", list, "two.atr"), list);
  EXPECT_NE(output().find("two.atr  1 : アトリビュート名 A が二度宣言されています。"),
            std::string::npos);
  const char* names[] = {"a", "b", "c", "A"};
  Atr* p = list;
  for (const char* n : names) {
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, n);
    p = p->next;
  }
  EXPECT_EQ(p, nullptr);
}

// Each case: the file, a message the reader must print, the highest level reported
// (below 10 the list is returned), and the exit code when the reader ends the program
// (-1: it does not).
TEST_F(AtrReaderTest, ErrorsAndRecovery) {
  struct Case {
    const char* text;
    const char* message;
    int level;
    int exit;
  };
  // Level 1 is a warning and keeps the list, 10 rejects the file, and 20 ends the program. An
  // empty file is treated like one of the wrong kind, and a file that stops inside a block is
  // fatal too, unlike a missing bracket with more text after it.
  const Case cases[] = {
      {"atr suf s { }", "警告：古い規格の書式です。：suf が存在する。", 1, -1},
      {"atr x { } blk y { }", " atr がありません。", 10, -1},
      {"atr x col ( 1 ) }", " { がありません。", 10, -1},
      {"atr x { glow ( 0.5 ) }", " 0.5 が存在します。", 10, -1},
      {"atr x { col ( 1 }", " ) がありません。", 10, -1},
      {"atr x { col ( red ) }", "色情報がおかしい。", 10, -1},
      {"atr 9x { }", "名前（9x）がおかしい", 10, -1},
      {"obj suf a { }", "アトリビュートファイルではありません。", 20, 20},
      {"", "アトリビュートファイルではありません。", 20, 20},
      {"atr x { col ( 1 )", "エンドオブファイルになりました。", 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Atr* a = read(c.text);
    std::string out = output();
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(error_level, c.level);
    EXPECT_EQ(a != nullptr, c.level < 10);
    EXPECT_EQ(exit_code, c.exit);
  }
}

// The part after the colon is filled into the message as an argument. Had it kept its UTF-8 bytes
// while the rest became CP932, the search for the whole encoded line would fail.
TEST_F(AtrReaderTest, OwnArgumentTextIsEncodedLikeItsMessage) {
  dos::set_output_charset(dos::Charset::Cp932);
  ASSERT_NE(read("atr suf s { }"), nullptr);
  EXPECT_NE(output().find(dos::encode_text("警告：古い規格の書式です。：suf が存在する。")),
            std::string::npos);
}

TEST_F(AtrReaderTest, AfterAnErrorLaterBlocksAreReportedButNotAppended) {
  Atr* earlier = read("atr first { }", nullptr, "one.atr");
  ASSERT_NE(earlier, nullptr);
  EXPECT_EQ(read("atr a { col ( ) }\natr b { }\natr c { dif ( x ) }\n", earlier, "two.atr"),
            nullptr);
  std::string out = output();
  EXPECT_NE(out.find("two.atr  3 : 色情報がおかしい。"), std::string::npos);
  EXPECT_EQ(earlier->next, nullptr);
}

}  // namespace
